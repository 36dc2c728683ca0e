#pragma once
// Recording a session as a script (--record FILE) and reading a recording's header back: the
// machine file and the stored settings the session started from, the device identifier and the
// screen size, then every frame's input as the Input took it, the session's own press, type and
// message lines, and the frame lengths. Played with --script on the same build, the recording
// comes to the same end state (see script.h for the lines).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/input/input.h"
#include "platform/input/script.h"

namespace gy {

struct RecordingHeader {
  std::vector<uint8_t> machine;  // the working copy, or the file opened at start; empty: none
  std::string opened;            // the name of the machine file opened at start; empty: the working copy
  struct Setting {
    std::string key;
    bool is_int = true;
    int32_t number = 0;
    std::string text;
  };
  std::vector<Setting> settings;
  std::string device;
  int width = 0, height = 0;  // 0: not recorded
};

// The header of a parsed script; nothing when the script is no recording (has no header lines).
// A header line that does not read gives an error.
std::optional<RecordingHeader> recording_header(const ParsedScript& script, std::string& error);

std::string base64_encode(const std::vector<uint8_t>& bytes);
// Nothing when the text is no base 64.
std::optional<std::vector<uint8_t>> base64_decode(std::string_view text);

class ScriptRecorder {
 public:
  explicit ScriptRecorder(RecordingHeader header);

  // The Input of the current scene: what it takes goes into the current frame.
  void attach(Input& input);
  void detach(Input& input);
  void begin_frame(float dt);
  void end_frame();
  // A press, type, message or quit line of a script the session runs.
  void command(const ScriptCommand& c);

  // The recording so far, as a script whose last frame quits.
  std::string text() const;
  bool write(const std::filesystem::path& file, std::string* error = nullptr) const;

  static std::string line_of(const Input::Taken& e);

 private:
  struct Frame {
    float dt = 0;
    std::vector<std::string> lines;
    bool quit = false;  // the session asked to quit in this frame (after its input was taken)
  };
  RecordingHeader header_;
  std::vector<Frame> frames_;
  bool in_frame_ = false;
};

}  // namespace gy
