/*
 * Parses input scripts and plays them into an Input frame by frame. Text becomes a list of
 * ScriptCommands, one per line, and a single bad line rejects the whole script. The runner hangs
 * on the Input's BeforeAdvance hook, so what it feeds takes effect in the frame that is starting.
 * Instant commands run one after another within a frame, while waits and finger gestures spread
 * over several. Between frames the position is held in next_ (the command), step_ (the frame
 * within a gesture, -1 when none runs) and wait_left_.
 */
#include "platform/input/script.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>

namespace gy {

namespace {

constexpr int kMaxFrames = 1'000'000;

// Returns a view into the same text, so no copy is made and the source must outlive it. Dropping
// '\r' lets scripts with Windows line ends parse the same.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
  return s;
}

// Splits off the first word; `rest` keeps what follows, trimmed.
std::string_view first_word(std::string_view s, std::string_view& rest) {
  s = trim(s);
  size_t i = 0;
  while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
  rest = trim(s.substr(i));
  return s.substr(0, i);
}

std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  std::string_view rest;
  // Passing rest as both source and target works because first_word takes its source by value.
  for (std::string_view w = first_word(s, rest); !w.empty(); w = first_word(rest, rest)) out.push_back(w);
  return out;
}

bool to_float(std::string_view w, float& out) {
  if (w.empty()) return false;
  // from_chars does not accept a leading plus sign, so it is removed first.
  if (w.front() == '+') w.remove_prefix(1);
  auto [p, ec] = std::from_chars(w.data(), w.data() + w.size(), out);
  // The whole word must be used up, which rejects "12px", and the value must be finite, which
  // rejects the "inf" and "nan" that from_chars accepts.
  return ec == std::errc() && p == w.data() + w.size() && std::isfinite(out);
}

bool to_int(std::string_view w, int& out) {
  if (w.empty()) return false;
  if (w.front() == '+') w.remove_prefix(1);
  auto [p, ec] = std::from_chars(w.data(), w.data() + w.size(), out);
  // Fails on a fraction or on a value beyond int, which parse_message_arg relies on to fall
  // through to float.
  return ec == std::errc() && p == w.data() + w.size();
}

bool ends_with_png(std::string_view f) {
  // At least one character must stand before the extension, so ".png" alone is refused while
  // "A.PNG" passes.
  if (f.size() < 5) return false;
  std::string tail;
  for (char c : f.substr(f.size() - 4)) tail += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".png";
}

// Reads `n` numbers for `cmd`; the message names the first bad one.
bool numbers(std::string_view cmd, const std::vector<std::string_view>& w, size_t n, const char* usage,
             std::vector<float>& out, std::string& error) {
  // The count must match exactly: extra words are an error, not ignored.
  if (w.size() != n) {
    error = std::string(cmd) + ": expected " + std::to_string(n) + " arguments (" + usage + "), got " +
            std::to_string(w.size());
    return false;
  }
  out.resize(n);
  for (size_t i = 0; i < n; ++i)
    if (!to_float(w[i], out[i])) {
      error = std::string(cmd) + ": '" + std::string(w[i]) + "' is not a number (" + usage + ")";
      return false;
    }
  return true;
}

// Accepts whole numbers from min to kMaxFrames. The upper bound also keeps sums such as c.frames +
// 1 in on_frame far from int overflow.
bool frames_arg(std::string_view cmd, std::string_view w, int& out, int min, std::string& error) {
  if (!to_int(w, out) || out < min || out > kMaxFrames) {
    error = std::string(cmd) + ": '" + std::string(w) + "' is not a frame count (a whole number from " +
            std::to_string(min) + " to " + std::to_string(kMaxFrames) + ")";
    return false;
  }
  return true;
}

// Checks only the first count values, since a command may carry numbers after its coordinates that
// have rules of their own.
bool pixel_args(std::string_view cmd, const std::vector<float>& v, size_t count, std::string& error) {
  for (size_t i = 0; i < count; ++i)
    if (v[i] < 0) {
      error = std::string(cmd) + ": pixel coordinates cannot be negative";
      return false;
    }
  return true;
}

bool event_kind(std::string_view w, Input::Kind& k) {
  using IK = Input::Kind;
  // Both "key-down" and "key-repeat" map to KeyDown; parse_input tells them apart by the word and
  // sets the repeat flag.
  static const std::pair<std::string_view, IK> kinds[] = {
      {"touch-begin", IK::TouchBegin}, {"touch-move", IK::TouchMove}, {"touch-end", IK::TouchEnd},
      {"touch-cancel", IK::TouchCancel}, {"mouse-move", IK::MouseMove}, {"mouse-down", IK::MouseDown},
      {"mouse-up", IK::MouseUp}, {"wheel", IK::Wheel}, {"key-down", IK::KeyDown}, {"key-repeat", IK::KeyDown},
      {"key-up", IK::KeyUp}, {"text", IK::Text}};
  for (auto& [n, kk] : kinds)
    if (n == w) {
      k = kk;
      return true;
    }
  return false;
}

// One event as the Input took it: `input KIND ARGS`.
bool parse_input(std::string_view rest, Input::Taken& e, std::string& error) {
  using IK = Input::Kind;
  std::string_view args;
  const std::string_view kind = first_word(rest, args);
  if (!event_kind(kind, e.kind)) {
    error = "input: unknown event '" + std::string(kind) + "'";
    return false;
  }
  e.repeat = kind == "key-repeat";
  const std::vector<std::string_view> w = words(args);
  std::vector<float> v;
  switch (e.kind) {
    case IK::TouchBegin:
    case IK::TouchMove:
    case IK::TouchEnd:
      if (!numbers("input", w, 3, "input touch-... ID X Y", v, error)) return false;
      e.id = static_cast<int>(v[0]);
      e.position = Vec2(v[1], v[2]);
      return true;
    case IK::TouchCancel:
      if (!numbers("input", w, 1, "input touch-cancel ID", v, error)) return false;
      e.id = static_cast<int>(v[0]);
      return true;
    case IK::MouseMove:
    case IK::Wheel:
      if (!numbers("input", w, 2, "input mouse-move|wheel X Y", v, error)) return false;
      e.position = Vec2(v[0], v[1]);
      return true;
    case IK::MouseDown:
    case IK::MouseUp:
      // These are the indexes of MouseButton. Refusing others here reports the bad line, where
      // Input::mouse_button would drop the event silently.
      if (w.size() != 1 || !to_int(w[0], e.id) || e.id < 0 || e.id > 2) {
        error = "input: a mouse button is 0, 1 or 2";
        return false;
      }
      return true;
    default:
      // A key event needs a name, but a text event may be empty; Input::text then ignores it.
      if (args.empty() && e.kind != IK::Text) {
        error = "input: expected a key name";
        return false;
      }
      // Recorded names are percent-encoded, so "left%20shift" becomes "left shift".
      e.name = percent_decode(args);
      return true;
  }
}

}  // namespace

// Makes a string safe to write as one word of a script line: blanks, control characters and the
// percent sign itself become %XX, so "a b%" becomes "a%20b%25". Bytes of multi-byte UTF-8
// characters pass unchanged.
std::string percent_encode(std::string_view s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (char ch : s) {
    // Must be unsigned: where char is signed, UTF-8 bytes would be negative, pass the test below
    // and index hex out of range.
    const auto c = static_cast<unsigned char>(ch);
    if (c <= ' ' || c == '%' || c == 127) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

// Reverses percent_encode, taking hex digits in either case. A percent sign without two hex digits
// after it stays as it is, so "100%" is unchanged.
std::string percent_decode(std::string_view s) {
  auto val = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; };
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && val(s[i + 1]) >= 0 && val(s[i + 2]) >= 0) {
      // For "%2F" this is 2 * 16 + 15 = 47, a slash.
      out += static_cast<char>(val(s[i + 1]) * 16 + val(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Picks the argument's type from its spelling, trying the narrowest first: 5 is an int, 5.5 a
// float, true a bool, and anything else a string. Quotes force a string, so "5" in quotes stays
// text. No escapes are handled inside the quotes.
Arg parse_message_arg(std::string_view t) {
  t = trim(t);
  if (t.size() >= 2 && t.front() == '"' && t.back() == '"') return Arg(std::string(t.substr(1, t.size() - 2)));
  if (t == "true") return Arg(true);
  if (t == "false") return Arg(false);
  int i = 0;
  // Must come before the float test, which would accept whole numbers too. A number too large for
  // int, such as 3000000000, goes on to become a float.
  if (to_int(t, i)) return Arg(i);
  float f = 0;
  if (to_float(t, f)) return Arg(f);
  return Arg(std::string(t));
}

// An empty result has two meanings: with error empty the line was blank or a comment, otherwise it
// was bad. Callers must look at error to tell them apart.
std::optional<ScriptCommand> parse_script_line(std::string_view line, std::string& error) {
  using K = ScriptCommand::Kind;
  error.clear();
  line = trim(line);
  if (line.empty() || line.front() == '#') return std::nullopt;
  std::string_view rest;
  const std::string_view cmd = first_word(line, rest);
  const std::vector<std::string_view> w = words(rest);
  ScriptCommand c;
  std::vector<float> v;

  if (cmd == "tap") {
    if (!numbers(cmd, w, 2, "tap X Y", v, error) || !pixel_args(cmd, v, 2, error)) return std::nullopt;
    c.kind = K::Tap;
    c.a = Vec2(v[0], v[1]);
  } else if (cmd == "drag") {
    if (w.size() != 5) {
      error = "drag: expected 5 arguments (drag X1 Y1 X2 Y2 FRAMES), got " + std::to_string(w.size());
      return std::nullopt;
    }
    if (!numbers(cmd, {w.begin(), w.begin() + 4}, 4, "drag X1 Y1 X2 Y2 FRAMES", v, error) ||
        !pixel_args(cmd, v, 4, error) || !frames_arg(cmd, w[4], c.frames, 1, error))
      return std::nullopt;
    c.kind = K::Drag;
    c.a = Vec2(v[0], v[1]);
    c.b = Vec2(v[2], v[3]);
  } else if (cmd == "pinch") {
    if (w.size() != 5) {
      error = "pinch: expected 5 arguments (pinch X Y FROM TO FRAMES), got " + std::to_string(w.size());
      return std::nullopt;
    }
    if (!numbers(cmd, {w.begin(), w.begin() + 4}, 4, "pinch X Y FROM TO FRAMES", v, error) ||
        !pixel_args(cmd, v, 2, error) || !frames_arg(cmd, w[4], c.frames, 1, error))
      return std::nullopt;
    if (v[2] <= 0 || v[3] <= 0) {
      error = "pinch: the finger distances FROM and TO must be greater than 0";
      return std::nullopt;
    }
    c.kind = K::Pinch;
    c.a = Vec2(v[0], v[1]);
    // For a pinch, b is not a point: b.x is the starting distance between the fingers and b.y the
    // final one. Only the centre was checked as pixels.
    c.b = Vec2(v[2], v[3]);
  } else if (cmd == "press") {
    if (rest.empty()) {
      error = "press: expected a widget path (press PATH)";
      return std::nullopt;
    }
    c.kind = K::Press;
    c.text = std::string(rest);
  } else if (cmd == "type") {
    if (rest.empty()) {
      error = "type: expected the text to type (type TEXT)";
      return std::nullopt;
    }
    c.kind = K::Type;
    c.text = std::string(rest);
  } else if (cmd == "key") {
    if (w.size() < 2 || (w.back() != "down" && w.back() != "up")) {
      error = "key: expected a key name and down or up (key NAME down|up)";
      return std::nullopt;
    }
    c.kind = K::Key;
    c.down = w.back() == "down";
    // Key names may contain spaces, so only the last word is cut off: "left shift down" leaves
    // "left shift".
    const std::string_view name_part = trim(rest.substr(0, rest.size() - w.back().size()));
    c.text = normalise_key_name(name_part);
  } else if (cmd == "message") {
    std::string_view after_tag, after_name;
    const std::string_view tag = first_word(rest, after_tag);
    const std::string_view name = first_word(after_tag, after_name);
    if (tag.empty() || name.empty()) {
      error = "message: expected a tag and a message name (message TAG NAME [ARG])";
      return std::nullopt;
    }
    c.kind = K::Message;
    c.text = std::string(tag);
    c.name = std::string(name);
    // The argument is the whole remainder of the line, so an unquoted text with spaces arrives
    // complete. Without one, c.arg keeps its default.
    if (!after_name.empty()) c.arg = parse_message_arg(after_name);
  } else if (cmd == "wait") {
    if (w.size() != 1) {
      error = "wait: expected one frame count (wait N)";
      return std::nullopt;
    }
    if (!frames_arg(cmd, w[0], c.frames, 0, error)) return std::nullopt;
    c.kind = K::Wait;
  } else if (cmd == "screenshot") {
    if (rest.empty() || !ends_with_png(rest)) {
      error = "screenshot: expected a file name ending in .png (screenshot FILE.png)";
      return std::nullopt;
    }
    c.kind = K::Screenshot;
    c.text = std::string(rest);
  } else if (cmd == "report") {
    c.kind = K::Report;
    c.text = std::string(rest);
  } else if (cmd == "quit") {
    if (!w.empty()) {
      error = "quit: takes no arguments";
      return std::nullopt;
    }
    c.kind = K::Quit;
  } else if (cmd == "input") {
    if (!parse_input(rest, c.event, error)) return std::nullopt;
    c.kind = K::Input;
  } else if (cmd == "frametime") {
    if (w.size() != 1 || !to_float(w[0], c.seconds) || c.seconds <= 0 || c.seconds > 1) {
      error = "frametime: expected the seconds of a frame, above 0 and at most 1 (frametime SECONDS)";
      return std::nullopt;
    }
    c.kind = K::FrameTime;
  } else if (cmd == "machine" || cmd == "opened" || cmd == "setting" || cmd == "device" || cmd == "screen") {
    // The header of a recording: the app reads it before the scene is made.
    c.kind = K::Header;
    // Kept in the list so that recordings parse, but run_instant passes over these commands
    // without doing anything.
    c.name = std::string(cmd);
    c.text = std::string(rest);
  } else {
    error = "unknown command '" + std::string(cmd) +
            "' (known: tap, drag, pinch, press, type, key, message, wait, screenshot, report, quit, input, "
            "frametime)";
    return std::nullopt;
  }
  c.source = std::string(line);
  return c;
}

// Stops at the first bad line and returns no commands, so a script never runs half way before its
// typing error shows. Line numbers count from 1 and include blank lines and comments.
ParsedScript parse_script(std::string_view text, std::string_view name) {
  ParsedScript out;
  int line_no = 0;
  while (!text.empty()) {
    ++line_no;
    const size_t nl = text.find('\n');
    const std::string_view line = text.substr(0, nl);
    // The last line may lack a newline; an empty view then ends the loop.
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    std::string error;
    auto c = parse_script_line(line, error);
    if (!error.empty()) {
      out.commands.clear();
      out.error = std::string(name) + ":" + std::to_string(line_no) + ": " + error;
      return out;
    }
    if (c) {
      c->line = line_no;
      out.commands.push_back(std::move(*c));
    }
  }
  return out;
}

// ---- the runner ----

ScriptRunner::ScriptRunner(Scene& scene, Input& input, ScriptHooks hooks)
    : scene_(&scene), input_(&input), hooks_(std::move(hooks)) {
  // The hook captures this, so the runner must stay at the same address while attached. The Input
  // must outlive it too, unless detach is called first, because the destructor calls into the
  // Input.
  hook_id_ = input_->add_frame_hook(Input::Hook::BeforeAdvance, [this] { on_frame(); });
}

ScriptRunner::~ScriptRunner() { detach(); }

// May be called repeatedly: once input_ is null nothing more is removed.
void ScriptRunner::detach() {
  if (input_) input_->remove_frame_hook(hook_id_);
  input_ = nullptr;
  scene_ = nullptr;
  // A gesture cut short counts as done, since its fingers belong to the old Input. After attach
  // the script goes on with the following command instead of moving a finger that never went down
  // there.
  if (step_ >= 0) {
    step_ = -1;
    ++next_;
  }
}

// Moves a running script to another scene and Input, keeping the command list, the position and
// what is left of a wait.
void ScriptRunner::attach(Scene& scene, Input& input) {
  detach();
  scene_ = &scene;
  input_ = &input;
  hook_id_ = input_->add_frame_hook(Input::Hook::BeforeAdvance, [this] { on_frame(); });
}

bool ScriptRunner::load_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error_ = path + ": cannot read the script file";
    // Marks the runner as done, so on_frame does nothing after a failed load.
    done_ = true;
    if (hooks_.on_error) hooks_.on_error(error_); else std::cerr << error_ << "\n";
    return false;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  return load_text(ss.str(), path);
}

bool ScriptRunner::load_text(std::string_view text, std::string_view name) {
  name_ = std::string(name);
  ParsedScript p = parse_script(text, name);
  // Everything that tracks progress is reset together with the list, because next_ and step_ refer
  // to entries of the old one.
  commands_ = std::move(p.commands);
  next_ = 0;
  step_ = -1;
  wait_left_ = 0;
  error_ = p.error;
  done_ = !error_.empty();
  if (!error_.empty()) {
    if (hooks_.on_error) hooks_.on_error(error_); else std::cerr << error_ << "\n";
    return false;
  }
  return true;
}

// Stops the script for good and reports the error with the script's name and the command's line.
// Without an on_error hook it goes to standard error.
void ScriptRunner::fail(const ScriptCommand& c, const std::string& message) {
  error_ = name_ + ":" + std::to_string(c.line) + ": " + message;
  done_ = true;
  if (hooks_.on_error) hooks_.on_error(error_); else std::cerr << error_ << "\n";
}

// Carries out a command that needs no frames of its own. True lets on_frame go on to the next one
// in the same frame; false ends the frame's work, because of a failure, a quit or a key that must
// wait.
bool ScriptRunner::run_instant(const ScriptCommand& c) {
  using K = ScriptCommand::Kind;
  std::string err;
  // Told before the command takes effect, so it also hears of a press that then fails. Key is not
  // among these kinds, so its retries are not announced twice.
  if (hooks_.on_command && (c.kind == K::Press || c.kind == K::Type || c.kind == K::Message || c.kind == K::Quit))
    hooks_.on_command(c);
  switch (c.kind) {
    case K::Input: {
      using IK = Input::Kind;
      const Input::Taken& e = c.event;
      switch (e.kind) {
        case IK::TouchBegin: input_->touch_begin(e.id, e.position); break;
        case IK::TouchMove: input_->touch_move(e.id, e.position); break;
        case IK::TouchEnd: input_->touch_end(e.id, e.position); break;
        case IK::TouchCancel: input_->touch_cancel(e.id); break;
        case IK::MouseMove: input_->mouse_move(e.position); break;
        case IK::MouseDown: input_->mouse_button(e.id, true); break;
        case IK::MouseUp: input_->mouse_button(e.id, false); break;
        case IK::Wheel: input_->mouse_wheel(e.position); break;
        case IK::KeyDown: input_->key(e.name, true, e.repeat); break;
        case IK::KeyUp: input_->key(e.name, false); break;
        case IK::Text: input_->text(e.name); break;
      }
      return true;
    }
    case K::FrameTime:
      if (hooks_.frame_time) hooks_.frame_time(c.seconds);
      return true;
    case K::Press:
      if (!hooks_.press)
        err = "this game has no interface to press";
      else if (hooks_.press(c.text, err))
        return true;
      fail(c, "press " + c.text + ": " + err);
      return false;
    case K::Type:
      if (!hooks_.type)
        err = "this game has no input fields";
      else if (hooks_.type(c.text, err))
        return true;
      fail(c, "type: " + err);
      return false;
    case K::Key: {
      // The Input takes one press or release of a key a frame; a second edge of the same key
      // waits for the next frame, and so does the rest of the script, which then sees its effect.
      const std::string k = normalise_key_name(c.text);
      // False without an error leaves next_ where it is, so the same command is tried again next
      // frame, when keyed_ is empty. "key w down" followed by "key w up" thus takes two frames,
      // while two different keys share one.
      if (std::find(keyed_.begin(), keyed_.end(), k) != keyed_.end()) return false;
      keyed_.push_back(k);
      input_->key(c.text, c.down);
      return true;
    }
    case K::Message: {
      SceneObject* o = scene_->find_with_tag(c.text);
      if (!o) {
        fail(c, "message: no active object is tagged '" + c.text + "'");
        return false;
      }
      o->send(c.name, c.arg);
      return true;
    }
    case K::Screenshot:
      if (hooks_.screenshot) hooks_.screenshot(c.text);
      return true;
    case K::Report:
      if (hooks_.report) hooks_.report(c.text);
      return true;
    case K::Quit:
      // Set before the hook is called, so the runner is already finished when quit runs.
      done_ = true;
      if (hooks_.quit) hooks_.quit();
      return false;
    default:
      return true;
  }
}

namespace {
// The lowest finger ids that no finger holds now (a finger that ended last frame is gone).
std::vector<int> free_fingers(const Input& in, int count) {
  std::vector<int> ids;
  for (int id = 0; static_cast<int>(ids.size()) < count; ++id) {
    const Touch* t = in.find_touch(id);
    // This runs before the Input drops last frame's ended touches, so such a touch is still listed
    // but its id can be used again. With id 0 held and 1 just ended, a request for two gives 1 and
    // 2.
    if (!t || t->phase == TouchPhase::Ended || t->phase == TouchPhase::Cancelled) ids.push_back(id);
  }
  return ids;
}
}  // namespace

void ScriptRunner::on_frame() {
  using K = ScriptCommand::Kind;
  // detach clears input_ and scene_ together, so this one test covers both.
  if (done_ || !input_) return;
  keyed_.clear();
  // A wait holds back everything, including the commands after it, until it has used up its
  // frames.
  if (wait_left_ > 0) {
    --wait_left_;
    return;
  }
  while (!done_) {
    if (step_ < 0) {
      if (next_ >= commands_.size()) {
        // Reached in the same frame after a last instant command, but only in the following frame
        // after a gesture, which returns first.
        done_ = true;
        return;
      }
      const ScriptCommand& c = commands_[next_];
      if (c.kind == K::Wait) {
        ++next_;
        if (c.frames > 0) {
          // The current frame counts as the first: "wait 3" sets 2 here, uses two more frames, and
          // the next command runs in the fourth. "wait 0" costs nothing.
          wait_left_ = c.frames - 1;
          return;
        }
        continue;
      }
      if (c.kind == K::Tap || c.kind == K::Drag || c.kind == K::Pinch) {
        step_ = 0;
        // Chosen once when the gesture starts and kept for all its steps, so begin, move and end
        // name the same fingers.
        fingers_ = free_fingers(*input_, c.kind == K::Pinch ? 2 : 1);
      } else {
        if (!run_instant(c)) return;
        ++next_;
        continue;
      }
    }
    // One frame of a finger command.
    const ScriptCommand& c = commands_[next_];
    // Step 0 puts the finger down and step last lifts it. A tap takes 2 frames; a drag with FRAMES
    // 10 has last = 11, which makes 12 frames: down, ten moves, up.
    const int last = c.kind == K::Tap ? 1 : c.frames + 1;
    // Reaches 1 at step c.frames, the final move. The cap holds it there for the lifting step, so
    // the finger goes up exactly at the target.
    const float t = c.kind == K::Tap ? 0.0f : std::min(1.0f, static_cast<float>(step_) / static_cast<float>(c.frames));
    if (c.kind == K::Pinch) {
      // The fingers lie on a horizontal line, half the distance to each side of the centre. "pinch
      // 400 300 100 300 4" has t = 0.25 at step 1, so d = 100 + 200 * 0.25 = 150 and the fingers
      // are at x = 325 and 475.
      const float d = c.b.x + (c.b.y - c.b.x) * t;
      const Vec2 p0 = c.a - Vec2(d * 0.5f, 0), p1 = c.a + Vec2(d * 0.5f, 0);
      if (step_ == 0) {
        input_->touch_begin(fingers_[0], p0);
        input_->touch_begin(fingers_[1], p1);
      } else if (step_ == last) {
        input_->touch_end(fingers_[0], p0);
        input_->touch_end(fingers_[1], p1);
      } else {
        input_->touch_move(fingers_[0], p0);
        input_->touch_move(fingers_[1], p1);
      }
    } else {
      const Vec2 p = c.kind == K::Tap ? c.a : c.a + (c.b - c.a) * t;
      if (step_ == 0)
        input_->touch_begin(fingers_[0], p);
      else if (step_ == last)
        input_->touch_end(fingers_[0], p);
      else
        input_->touch_move(fingers_[0], p);
    }
    // One step per frame, then the return below. Going back to -1 lets the next frame fetch a new
    // command.
    if (++step_ > last) {
      step_ = -1;
      ++next_;
    }
    return;
  }
}

}  // namespace gy
