#include "platform/audio/audio_clip.h"
