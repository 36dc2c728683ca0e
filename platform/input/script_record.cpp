/*
 * Turns a play session into script text, and reads the header lines of such a script back into
 * values. While a frame is open, the callback set on the Input and the session's commands both
 * append to that frame's list, so lines keep the order in which they came; begin_frame() opens the
 * list and end_frame() closes it. text() then joins the header and the frames, folding quiet
 * frames into waits. The base 64 pair lets the machine's bytes travel as one word of a line.
 */
#include "platform/input/script_record.h"

#include <charconv>
#include <cstdio>

#include "platform/storage/files.h"

namespace gy {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Floats written so that reading them back gives the very same value.
std::string exact(float v) {
  // Nine significant digits are enough to tell any two floats apart: 0.1f is written as
  // 0.100000001 and reads back as the same value.
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
  return buf;
}

}  // namespace

std::string base64_encode(const std::vector<uint8_t>& b) {
  std::string out;
  out.reserve((b.size() + 2) / 3 * 4);
  for (size_t i = 0; i < b.size(); i += 3) {
    // Bytes missing at the end count as zero here and become '=' below: the single byte 0x4D gives
    // n = 0x4D0000, the values 19 and 16, and so "TQ==".
    const uint32_t n = uint32_t(b[i]) << 16 | (i + 1 < b.size() ? uint32_t(b[i + 1]) << 8 : 0) |
                       (i + 2 < b.size() ? uint32_t(b[i + 2]) : 0);
    out += kAlphabet[n >> 18 & 63];
    out += kAlphabet[n >> 12 & 63];
    out += i + 1 < b.size() ? kAlphabet[n >> 6 & 63] : '=';
    out += i + 2 < b.size() ? kAlphabet[n & 63] : '=';
  }
  return out;
}

std::optional<std::vector<uint8_t>> base64_decode(std::string_view t) {
  if (t.size() % 4 != 0) return std::nullopt;
  auto val = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::vector<uint8_t> out;
  out.reserve(t.size() / 4 * 3);
  for (size_t i = 0; i < t.size(); i += 4) {
    int v[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = t[i + static_cast<size_t>(k)];
      // '=' is accepted only as the third or fourth character of the last group, and a letter
      // after it is refused: "TQ==" passes, "TQ=A" does not.
      if (c == '=' && i + 4 == t.size() && k >= 2) {
        v[k] = 0;
        ++pad;
      } else if ((v[k] = val(c)) < 0 || pad > 0) {
        return std::nullopt;
      }
    }
    const uint32_t n = uint32_t(v[0]) << 18 | uint32_t(v[1]) << 12 | uint32_t(v[2]) << 6 | uint32_t(v[3]);
    out.push_back(static_cast<uint8_t>(n >> 16));
    // Each '=' takes one byte off the group, so "TQ==" gives back just 0x4D.
    if (pad < 2) out.push_back(static_cast<uint8_t>(n >> 8 & 255));
    if (pad < 1) out.push_back(static_cast<uint8_t>(n & 255));
  }
  return out;
}

// A repeated header line replaces the earlier value, while settings add up. Nothing is returned
// both for a script without header lines and for a bad line; only the bad line sets error, so pass
// in an empty error to tell the two apart.
std::optional<RecordingHeader> recording_header(const ParsedScript& script, std::string& error) {
  RecordingHeader h;
  bool any = false;
  for (const ScriptCommand& c : script.commands) {
    if (c.kind != ScriptCommand::Kind::Header) continue;
    any = true;
    const std::string where = "line " + std::to_string(c.line) + ": ";
    std::vector<std::string> w;
    // Splits at every single space, so two in a row give an empty word, which counts in the size
    // checks below.
    for (size_t i = 0; i < c.text.size();) {
      const size_t j = c.text.find(' ', i);
      w.push_back(c.text.substr(i, j == std::string::npos ? std::string::npos : j - i));
      if (j == std::string::npos) break;
      i = j + 1;
    }
    if (c.name == "machine") {
      auto bytes = base64_decode(c.text);
      if (!bytes) {
        error = where + "the machine is no base 64 text";
        return std::nullopt;
      }
      h.machine = std::move(*bytes);
    } else if (c.name == "setting") {
      RecordingHeader::Setting s;
      if (w.size() != 3 || (w[0] != "int" && w[0] != "text")) {
        error = where + "expected setting int|text KEY VALUE";
        return std::nullopt;
      }
      // Decoded only after the split, because the key itself may contain spaces.
      s.key = percent_decode(w[1]);
      s.is_int = w[0] == "int";
      if (s.is_int) {
        auto [p, ec] = std::from_chars(w[2].data(), w[2].data() + w[2].size(), s.number);
        // The whole word has to be used up: "12x" stops at the 'x' and is refused, as is a number
        // that does not fit 32 bits.
        if (ec != std::errc() || p != w[2].data() + w[2].size()) {
          error = where + "'" + w[2] + "' is not a whole number";
          return std::nullopt;
        }
      } else {
        // A text is written after '=', so an empty one is a word too.
        s.text = percent_decode(std::string_view(w[2]).substr(w[2].starts_with('=') ? 1 : 0));
      }
      h.settings.push_back(std::move(s));
    } else if (c.name == "opened") {
      // Path separators and the dot names are refused, so the value is one name and not a path.
      if (c.text.empty() || c.text.find('/') != std::string::npos || c.text.find('\\') != std::string::npos ||
          c.text == "." || c.text == "..") {
        error = where + "expected the plain name of a machine (opened NAME)";
        return std::nullopt;
      }
      h.opened = c.text;
    } else if (c.name == "device") {
      h.device = c.text;
    } else if (c.name == "screen") {
      // The word count catches a third word, which sscanf would ignore. Both sides may be 64 to
      // 8192, limits included.
      if (w.size() != 2 || std::sscanf(c.text.c_str(), "%d %d", &h.width, &h.height) != 2 || h.width < 64 ||
          h.height < 64 || h.width > 8192 || h.height > 8192) {
        error = where + "expected screen WIDTH HEIGHT";
        return std::nullopt;
      }
    }
  }
  if (!any) return std::nullopt;
  return h;
}

ScriptRecorder::ScriptRecorder(RecordingHeader header) : header_(std::move(header)) {}

void ScriptRecorder::attach(Input& input) {
  // The callback holds this recorder's address, so detach() has to run before the recorder goes if
  // the Input lives on. Input taken between frames is dropped.
  input.set_recorder([this](const Input::Taken& e) {
    if (in_frame_) frames_.back().lines.push_back(line_of(e));
  });
}

void ScriptRecorder::detach(Input& input) { input.set_recorder(nullptr); }

void ScriptRecorder::begin_frame(float dt) {
  frames_.push_back(Frame{dt, {}});
  in_frame_ = true;
}

void ScriptRecorder::end_frame() { in_frame_ = false; }

void ScriptRecorder::command(const ScriptCommand& c) {
  // An open frame also guarantees that frames_ is not empty, which back() needs.
  if (!in_frame_) return;
  // A quit adds no line, since text() ends the script with its own.
  if (c.kind == ScriptCommand::Kind::Quit)
    frames_.back().quit = true;
  else
    frames_.back().lines.push_back(c.source);
}

std::string ScriptRecorder::line_of(const Input::Taken& e) {
  using K = Input::Kind;
  const std::string id = std::to_string(e.id), at = exact(e.position.x) + " " + exact(e.position.y);
  switch (e.kind) {
    case K::TouchBegin: return "input touch-begin " + id + " " + at;
    case K::TouchMove: return "input touch-move " + id + " " + at;
    case K::TouchEnd: return "input touch-end " + id + " " + at;
    case K::TouchCancel: return "input touch-cancel " + id;
    case K::MouseMove: return "input mouse-move " + at;
    case K::MouseDown: return "input mouse-down " + id;
    case K::MouseUp: return "input mouse-up " + id;
    case K::Wheel: return "input wheel " + at;
    case K::KeyDown: return std::string(e.repeat ? "input key-repeat " : "input key-down ") + percent_encode(e.name);
    case K::KeyUp: return "input key-up " + percent_encode(e.name);
    case K::Text: return "input text " + percent_encode(e.name);
  }
  return "";
}

// Quiet frames are counted and written as one wait. Three frames of equal length with lines A,
// none and B come out as A, "wait 2", B, "quit". Without any frames only the header is written,
// with no quit.
std::string ScriptRecorder::text() const {
  std::string out = "# A recorded session of Gearyard: play it with --script on the same build.\n";
  if (!header_.machine.empty()) out += "machine " + base64_encode(header_.machine) + "\n";
  for (const auto& s : header_.settings)
    out += "setting " + std::string(s.is_int ? "int " : "text ") + percent_encode(s.key) + " " +
           (s.is_int ? std::to_string(s.number) : "=" + percent_encode(s.text)) +
           "\n";
  if (!header_.opened.empty()) out += "opened " + header_.opened + "\n";
  if (!header_.device.empty()) out += "device " + header_.device + "\n";
  if (header_.width > 0) out += "screen " + std::to_string(header_.width) + " " + std::to_string(header_.height) + "\n";
  int waiting = 0;
  auto flush_wait = [&] {
    if (waiting > 0) out += "wait " + std::to_string(waiting) + "\n";
    waiting = 0;
  };
  for (size_t f = 0; f < frames_.size(); ++f) {
    const Frame& fr = frames_[f];
    const bool last = f + 1 == frames_.size();
    // The waits owed for earlier frames go out first, or these lines would play too early.
    if (!fr.lines.empty()) flush_wait();
    for (const std::string& l : fr.lines) out += l + "\n";
    if (last) {
      flush_wait();
      out += "quit\n";
      break;
    }
    // The next frame's length is set in this one: a frame's length is fixed before it begins.
    if (frames_[f + 1].dt != fr.dt) {
      // Flushed before the count grows, so the new length is set while this frame runs and holds
      // from the next one.
      flush_wait();
      out += "frametime " + exact(frames_[f + 1].dt) + "\n";
    }
    ++waiting;
  }
  return out;
}

bool ScriptRecorder::write(const std::filesystem::path& file, std::string* error) const {
  return write_file_atomic(file, text(), error);
}

}  // namespace gy
