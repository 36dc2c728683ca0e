#pragma once
// A small state machine over animation clips: named states (each may play a clip of the
// Animation on the same object), bool parameters and triggers, and transitions between states
// that fire when a parameter has a value or a trigger is set. A trigger stays set until a
// transition uses it (or it is reset). At most one transition fires per frame tick. The machine
// starts in the default state on creation (or at its first tick, when its states are set later).
//
// Content form:
//   "states":      ["idle", "walk=walk_clip", "attack=swing"]   (NAME or NAME=CLIP; the clip
//                                                               defaults to the state's name)
//   "transitions": ["idle -> walk : moving", "walk -> idle : !moving : 0.2",
//                   "* -> attack : trigger hit", "attack -> idle : done = true"]
//   FROM "*" is any state; the condition is "trigger NAME", "NAME" (true), "!NAME" (false) or
//   "NAME = true|false"; the last part is the cross-fade in seconds (default 0.1).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"

namespace gy {

struct AnimatorTransition {
  enum class Kind { Trigger, BoolTrue, BoolFalse };
  std::string from;  // "*": any state
  std::string to;
  Kind kind = Kind::Trigger;
  std::string parameter;
  float fade = 0.1f;
};

// Null when the text is malformed; `error` says why.
std::optional<AnimatorTransition> parse_transition(std::string_view text, std::string* error = nullptr);

struct Animator : ComponentOf<Animator> {
  GY_COMPONENT_NAME("Animator")

  std::vector<std::string> state_texts;
  std::vector<std::string> transition_texts;
  std::string default_state;  // "": the first state

  void fields(FieldVisitor& f) override {
    f("states", state_texts);
    f("transitions", transition_texts);
    f("default_state", default_state);
  }

  void set_bool(std::string_view name, bool value);
  bool get_bool(std::string_view name) const;
  void set_trigger(std::string_view name);
  void reset_trigger(std::string_view name);
  bool is_trigger_set(std::string_view name) const;

  const std::string& state() const { return state_; }
  bool is_in_state(std::string_view name) const { return state_ == name; }
  // Goes to a state at once (no condition), fading its clip in.
  void go_to(std::string_view name, float fade = 0);

  void add_state(std::string name, std::string clip = {});
  void add_transition(AnimatorTransition t);

  void on_create() override;
  void update(float dt) override;
  // Fires the first transition whose condition holds; true if one fired.
  bool evaluate();

 private:
  struct State {
    std::string name;
    std::string clip;
  };
  void build();
  void enter_default();
  const State* find_state(std::string_view name) const;

  // Parsed from the texts (again whenever they change), then those added in code.
  std::vector<State> states_;
  std::vector<AnimatorTransition> transitions_;
  std::vector<State> code_states_;
  std::vector<AnimatorTransition> code_transitions_;
  std::vector<std::string> built_states_, built_transitions_;
  std::vector<std::pair<std::string, bool>> bools_;
  std::vector<std::string> triggers_;
  std::string state_;
  bool built_ = false;
};

}  // namespace gy
