/*
 * Turns the texts of configured calls into targets and messages and delivers an event's value to
 * them. Listeners run first; then each text is parsed afresh, its target looked up in the scene
 * and the message sent, so a call follows objects that were added, renamed or removed since the
 * last event.
 */
#include "platform/ui/ui_event.h"

#include <iostream>

#include "platform/core/scene.h"
#include "platform/core/scene_object.h"
#include "platform/input/script.h"

namespace gy::ui {

namespace {
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}
}  // namespace

bool parse_call(std::string_view text, Call& c, std::string& error) {
  // Starts from an empty call so that no levels or argument of an earlier one remain; after a
  // failure the call may be partly filled.
  c = Call{};
  text = trim(text);
  const size_t gt = text.find('>');
  if (gt == std::string_view::npos) {
    error = "expected TARGET>Message";
    return false;
  }
  const std::string_view target = trim(text.substr(0, gt));
  std::string_view rest = text.substr(gt + 1);
  const size_t gt2 = rest.find('>');
  const std::string_view message = trim(rest.substr(0, gt2));
  if (message.empty()) {
    error = "the message name is empty";
    return false;
  }
  c.message = std::string(message);
  // The argument is whatever follows the second '>', further '>' included; an empty one still
  // replaces the event's value.
  if (gt2 != std::string_view::npos) {
    c.has_arg = true;
    c.arg = parse_message_arg(rest.substr(gt2 + 1));
  }

  if (target == "." || target == "self" || target.empty()) {
    c.target = Call::Target::Self;
  } else if (target == "parent" || target.starts_with("..")) {
    c.target = Call::Target::Up;
    if (target == "parent") {
      c.levels = 1;
    } else {
      std::string_view t = target;
      // Each '..' counts one level and takes an optional slash with it: '../..' gives 2, while
      // '..a' stops at 'a' and fails.
      while (!t.empty()) {
        if (t.starts_with("..")) {
          ++c.levels;
          t.remove_prefix(2);
          if (t.starts_with("/")) t.remove_prefix(1);
        } else {
          error = "a parent target is written '..', '../..' and so on";
          return false;
        }
      }
    }
  } else if (target.starts_with("child:") || target.starts_with("./")) {
    c.target = Call::Target::Child;
    // Cuts off './' (2 characters) or 'child:' (6).
    c.where = std::string(target.substr(target.front() == '.' ? 2 : 6));
  } else if (target.starts_with("tag:")) {
    c.target = Call::Target::Tag;
    std::string_view t = target.substr(4);
    const size_t slash = t.find('/');
    c.where = std::string(t.substr(0, slash));
    if (slash != std::string_view::npos) c.below = std::string(t.substr(slash + 1));
    if (c.where.empty()) {
      error = "the tag is empty";
      return false;
    }
  } else if (target.starts_with("path:")) {
    c.target = Call::Target::Path;
    c.where = std::string(target.substr(5));
    if (c.where.empty()) {
      error = "the path is empty";
      return false;
    }
  } else {
    error = "unknown target '" + std::string(target) + "' (use ., .., child:, tag: or path:)";
    return false;
  }
  return true;
}

SceneObject* resolve_call_target(const Call& c, SceneObject& self) {
  switch (c.target) {
    case Call::Target::Self: return &self;
    case Call::Target::Up: {
      SceneObject* o = &self;
      // Climbing past a root object ends in null, and invoke then skips the call.
      for (int i = 0; i < c.levels && o; ++i) o = o->parent();
      return o;
    }
    case Call::Target::Child: return self.find(c.where);
    case Call::Target::Tag: {
      // Tag and path searches need a scene; without one there is no target.
      if (!self.scene()) return nullptr;
      SceneObject* o = self.scene()->find_with_tag(c.where);
      return o && !c.below.empty() ? o->find(c.below) : o;
    }
    case Call::Target::Path: return self.scene() ? self.scene()->find(c.where) : nullptr;
  }
  return nullptr;
}

void UiEvent::invoke(SceneObject& self, const Arg& value) {
  // Keep the object alive: a receiver may remove it.
  auto keep = self.shared_from_this();
  auto listeners = listeners_;  // a listener may add listeners
  for (auto& l : listeners) l(value);
  // Copied as well, since a receiver may change the configured calls while the loop runs.
  const auto list = calls;
  for (const std::string& text : list) {
    // Checked before each call: once a receiver has destroyed the object, the remaining calls are
    // dropped.
    if (self.destroyed()) return;
    Call c;
    std::string error;
    if (!parse_call(text, c, error)) {
      if (!reported_) std::cerr << "interface: bad call \"" << text << "\" on '" << self.name << "': " << error << "\n";
      reported_ = true;
      continue;
    }
    if (SceneObject* target = resolve_call_target(c, self)) target->send(c.message, c.has_arg ? c.arg : value);
  }
}

}  // namespace gy::ui
