#pragma once
// Keyframe animation: named clips that move, turn and scale the object and its children, played
// one at a time or cross-faded from one into another.
//
// A clip in the content is one text:
//   "NAME [loop] [length=SECONDS]: PATH PROP t x y z, t x y z, ...; PATH PROP ..."
// A NAME with spaces is written in double quotes ("\"run fast\" loop: ...").
// PATH is a child path below the animated object ("." is the object itself); PROP is "pos",
// "rot" (Euler degrees) or "scale"; keys are times in seconds with a value. For example
//   "open: lid rot 0 0 0 0, 0.5 -100 0 0"   or   "bob loop: . pos 0 0 0 0, 1 0 0.3 0, 2 0 0 0".
// Values between keys are interpolated linearly (rotations along the shortest arc). A clip that
// does not loop holds its last key when it ends and stops playing.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"

namespace gy {

enum class AnimProperty { Position, Rotation, Scale };

struct AnimationTrack {
  std::string path;  // "" or ".": the animated object itself
  AnimProperty property = AnimProperty::Position;
  std::vector<float> times;   // ascending
  std::vector<Vec3> values;   // positions, scales, or Euler degrees for rotations
  std::vector<Quat> rotations;

  Vec3 sample_vector(float t) const;
  Quat sample_rotation(float t) const;
};

struct AnimationClip {
  std::string name;
  float length = 0;  // seconds; at least the last key's time
  bool loop = false;
  std::vector<AnimationTrack> tracks;

  // Adds a key (rotation values in Euler degrees), keeping the keys in time order.
  void add_key(const std::string& path, AnimProperty prop, float time, Vec3 value);
};

struct ClipParseResult {
  std::optional<AnimationClip> clip;
  std::string error;
};
ClipParseResult parse_clip(std::string_view text);

struct Animation : ComponentOf<Animation> {
  GY_COMPONENT_NAME("Animation")

  std::vector<std::string> clip_texts;  // configured clips in the text form above
  std::string clip;                     // the default clip
  bool play_automatically = true;
  float speed = 1;

  void fields(FieldVisitor& f) override {
    f("clips", clip_texts);
    f("clip", clip);
    f("play_automatically", play_automatically);
    f("speed", speed);
  }

  void add_clip(AnimationClip c);
  const AnimationClip* find_clip(std::string_view name) const;
  size_t clip_count() const;

  // Starts a clip at once from its beginning, stopping every other; false if there is no such clip.
  bool play(std::string_view name = {});
  // Fades `name` in and every other clip out over `seconds`; a clip already playing keeps its time.
  bool cross_fade(std::string_view name, float seconds);
  void stop();
  bool is_playing() const;
  bool is_playing(std::string_view name) const;
  // The clip fading in or playing at full weight, or "".
  std::string current_clip() const;
  float weight(std::string_view name) const;  // 0..1
  float time(std::string_view name) const;    // seconds into the clip

  void on_create() override;
  void update(float dt) override;
  // Advances by dt and poses the objects.
  void advance(float dt);

 private:
  struct Layer {
    std::shared_ptr<const AnimationClip> clip;
    float time = 0;
    float weight = 0;
    float target = 1;
    float fade_rate = 0;  // weight per second; 0 jumps
    bool playing = true;
  };
  struct Accum {
    SceneObject* target;
    AnimProperty prop;
    Vec3 sum;
    Quat rot;
    float weight;
  };
  void ensure_clips() const;
  Layer* layer_of(std::string_view name);
  const Layer* layer_of(std::string_view name) const;
  void apply();

  // Clips from clip_texts (parsed again whenever the texts change) and clips added in code.
  mutable std::vector<std::shared_ptr<const AnimationClip>> clips_;
  mutable std::vector<std::string> parsed_texts_;
  mutable bool parsed_ = false;
  std::vector<std::shared_ptr<const AnimationClip>> code_clips_;
  std::vector<Layer> layers_;
  std::vector<Accum> accum_;
};

}  // namespace gy
