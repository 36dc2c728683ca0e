#pragma once
// An interface event (a button's press, a slider's change...) with two kinds of receivers:
//  - C++ listeners added at run time (not copied when a template is spawned), and
//  - configured calls, texts that the content sets, each delivered as a named message:
//        "TARGET>Message"          or   "TARGET>Message>ARG"
//    TARGET:  "." or "self"        the widget's own object
//             ".." or "parent"     its parent ("../.." its grandparent)
//             "child:a/b"          an object below the widget's own object
//             "tag:NAME"           the first active object with that tag ("tag:GUI/a/b" goes on
//                                  down a path of child names below it)
//             "path:ROOT/a/b"      a path from a root object's name
//    ARG:     true / false, a whole number, a number, "quoted text" or plain text. Without ARG
//             the event's own value travels (a toggle's state, a slider's value, a field's text).
//    Example: "tag:MainCamera>Rool>true", "path:GUI/constructor>Down", "..>Up".
// A call whose target is missing is skipped (a missing receiver is never an error); a malformed
// call is reported on stderr, once per event, and skipped.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/message.h"

namespace gy {
class SceneObject;
}

namespace gy::ui {

struct Call {
  enum class Target { Self, Up, Child, Tag, Path };
  Target target = Target::Self;
  int levels = 0;        // Up: how many parents
  std::string where;     // Child/Path: the path; Tag: the tag
  std::string below;     // Tag: the path below the tagged object
  std::string message;
  bool has_arg = false;
  Arg arg;
};

// Parses a configured call; false and a reason for a malformed one.
bool parse_call(std::string_view text, Call& out, std::string& error);
// The object a call goes to, seen from `self`; nullptr when there is none.
SceneObject* resolve_call_target(const Call& c, SceneObject& self);

class UiEvent {
 public:
  using Listener = std::function<void(const Arg&)>;
  std::vector<std::string> calls;  // configured

  void add_listener(Listener fn) { listeners_.push_back(std::move(fn)); }
  void clear_listeners() { listeners_.clear(); }
  // Runs the listeners, then the configured calls in order (each with its own ARG or `value`).
  void invoke(SceneObject& self, const Arg& value = {});

 private:
  std::vector<Listener> listeners_;
  bool reported_ = false;
};

}  // namespace gy::ui
