#pragma once
// Scripts play the game as a player would: one command a line, run in the window or headless.
//
//   # a comment (a line whose first non-blank character is '#'); blank lines are skipped
//   tap X Y                     one finger down at (X, Y) for a frame, up in the next
//   drag X1 Y1 X2 Y2 FRAMES     one finger down at 1, moved to 2 over FRAMES frames, then up
//   pinch X Y FROM TO FRAMES    two fingers about (X, Y), their distance going FROM -> TO pixels
//   press PATH                  clicks the widget at PATH below the interface root
//   type TEXT                   types TEXT into the focused input field, then ends the input
//   key NAME down|up            holds or lets go of a key ("w", "space", "left", "left shift")
//   message TAG NAME [ARG]      sends the named message to the object tagged TAG; ARG is
//                               true/false, a number, or text (the rest of the line; quotes
//                               "..." keep a number or a bool as text)
//   wait N                      lets N frames pass
//   screenshot FILE.png         asks the app for a picture of the screen
//   report [FILE]               prints the game's state report as a line "report {...}" on the
//                               standard output, or writes it to FILE (replacing it)
//   quit                        asks the app to quit
//
// A recording of a session (--record) is a script too: a header that the app reads before the
// scene is made (`machine BASE64`, the working copy the session started from, or the machine file
// it opened at start when `opened NAME` follows; `setting int|text
// KEY VALUE`, the stored settings, a text VALUE after '='; `device ID`; `screen W H`), then each frame's input as the
// Input took it, then `wait 1`:
//   input touch-begin|touch-move|touch-end ID X Y, input touch-cancel ID, input mouse-move X Y,
//   input mouse-down|mouse-up BUTTON, input wheel X Y, input key-down|key-repeat|key-up NAME,
//   input text TEXT              (TEXT, KEY and text VALUE with %XX for spaces, '%' and controls)
//   frametime SECONDS            the length of the frames from the next one on
// and the session's own `press`, `type` and `message` lines where they ran.
//
// Coordinates are pixels with the origin at the bottom-left corner of the window, as the Input
// reports them. Timing: a command that moves fingers owns the frames it needs (tap 2, drag and
// pinch FRAMES + 2, wait N); the other commands run at once, and the next command starts in the
// frame after the last frame of the one before. A key is pressed or released at most once a
// frame, as the Input takes it: a second `key` of the same key waits for the next frame. A bad line stops the script before anything runs;
// a command that fails while running (a missing widget or tag) stops it there. Both give the file
// and line number in error().
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/message.h"
#include "platform/core/scene.h"
#include "platform/input/input.h"

namespace gy {

struct ScriptCommand {
  enum class Kind { Tap, Drag, Pinch, Press, Type, Key, Message, Wait, Screenshot, Report, Quit, Input, FrameTime, Header };
  Kind kind = Kind::Wait;
  int line = 0;
  Vec2 a{0}, b{0};     // tap: a; drag: a -> b; pinch: centre a, distance b.x -> b.y
  int frames = 0;      // drag, pinch, wait
  std::string text;    // press: path; type: text; key: name; message: tag; screenshot, report: file
  std::string name;    // message: name
  bool down = false;   // key
  Arg arg;             // message
  Input::Taken event{Input::Kind::Text, 0, Vec2(0), {}, false};  // input
  float seconds = 0;   // frametime
  std::string source;  // the line as written (trimmed)
};

// %XX for spaces, '%' and control bytes, so a text stays one word of a line; and back.
std::string percent_encode(std::string_view s);
std::string percent_decode(std::string_view s);

// Parses one line. Returns the command, or nothing for a blank or comment line; on a bad line
// returns nothing and sets `error` (without the line number).
std::optional<ScriptCommand> parse_script_line(std::string_view line, std::string& error);

struct ParsedScript {
  std::vector<ScriptCommand> commands;
  std::string error;  // "NAME:LINE: message" for the first bad line, or empty
};
ParsedScript parse_script(std::string_view text, std::string_view name = "script");

// A message argument as the script (and the interface's configured calls) write it: "true" and
// "false" are bools, whole numbers ints, other numbers floats, "..." a quoted text, else text.
Arg parse_message_arg(std::string_view text);

// What the app lends the runner. Each hook that can fail returns false and fills the error.
struct ScriptHooks {
  std::function<bool(const std::string& path, std::string& error)> press;
  std::function<bool(const std::string& text, std::string& error)> type;
  std::function<void(const std::string& file)> screenshot;
  std::function<void(const std::string& file)> report;  // empty file: the standard output
  std::function<void()> quit;
  std::function<void(const std::string& message)> on_error;  // default: written to stderr
  std::function<void(float seconds)> frame_time;             // frametime: the next frames' length
  // Every press, type and message line as it runs (a recording keeps them), and quit.
  std::function<void(const ScriptCommand& c)> on_command;
};

class ScriptRunner {
 public:
  // Runs its commands from the Input's frame start, before the Input takes this frame's events.
  ScriptRunner(Scene& scene, Input& input, ScriptHooks hooks);
  ~ScriptRunner();
  ScriptRunner(const ScriptRunner&) = delete;
  ScriptRunner& operator=(const ScriptRunner&) = delete;

  // Load a script; false (and error()) when it cannot be read or has a bad line.
  bool load_file(const std::string& path);
  bool load_text(std::string_view text, std::string_view name = "script");

  // The game rebuilds its scene (and Input) when play ends; a script goes on in the new one.
  // detach() before the old Input goes, attach() once the new scene is there. A finger command
  // that was under way ends with the old Input; the script carries on with the next command.
  void detach();
  void attach(Scene& scene, Input& input);

  bool done() const { return done_; }
  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }
  ScriptHooks& hooks() { return hooks_; }

 private:
  void on_frame();
  bool run_instant(const ScriptCommand& c);
  void fail(const ScriptCommand& c, const std::string& message);

  Scene* scene_;
  Input* input_;
  ScriptHooks hooks_;
  int hook_id_ = 0;
  std::string name_ = "script";
  std::vector<ScriptCommand> commands_;
  size_t next_ = 0;
  int step_ = -1;  // frame within the current finger command, -1 when none is running
  int wait_left_ = 0;
  std::vector<int> fingers_;  // of the finger command in progress
  std::vector<std::string> keyed_;  // keys pressed or released this frame
  bool loaded_ = false;
  bool done_ = true;
  std::string error_;
};

}  // namespace gy
