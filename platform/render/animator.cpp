/*
 * Runs a state machine that chooses which clip the Animation on the same object plays. build
 * merges the parsed texts with the entries added in code; evaluate, run on each update, walks the
 * transitions in list order and passes the first that holds to go_to, which records the state and
 * starts its clip. Bools and triggers are kept by name, apart from the transitions that read them.
 * The current state is also held by name, so it survives a rebuild.
 */
#include "platform/render/animator.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>

#include "platform/core/scene_object.h"
#include "platform/render/animation.h"

namespace gy {

namespace {
std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}
}  // namespace

std::optional<AnimatorTransition> parse_transition(std::string_view text, std::string* error) {
  auto fail = [&](const char* why) -> std::optional<AnimatorTransition> {
    if (error) *error = std::string(why) + ": '" + std::string(text) + "'";
    return std::nullopt;
  };
  AnimatorTransition t;
  const size_t c1 = text.find(':');
  if (c1 == std::string_view::npos) return fail("a transition needs 'FROM -> TO : CONDITION'");
  const std::string_view states = text.substr(0, c1);
  std::string_view rest = text.substr(c1 + 1);
  const size_t arrow = states.find("->");
  if (arrow == std::string_view::npos) return fail("a transition needs '->'");
  t.from = std::string(trim(states.substr(0, arrow)));
  t.to = std::string(trim(states.substr(arrow + 2)));
  if (t.from.empty() || t.to.empty() || t.to == "*") return fail("a transition needs two states");
  std::string_view cond = rest;
  // Without a second colon the fade keeps the default from the struct.
  if (const size_t c2 = rest.find(':'); c2 != std::string_view::npos) {
    cond = rest.substr(0, c2);
    const std::string_view fade = trim(rest.substr(c2 + 1));
    const auto r = std::from_chars(fade.data(), fade.data() + fade.size(), t.fade);
    if (r.ec != std::errc() || r.ptr != fade.data() + fade.size() || t.fade < 0) return fail("bad fade time");
  }
  cond = trim(cond);
  // The space is part of the match: "trigger" alone, once trimmed, falls through and is read as a
  // bool of that name.
  if (cond.starts_with("trigger ")) {
    t.kind = AnimatorTransition::Kind::Trigger;
    t.parameter = std::string(trim(cond.substr(8)));
  } else if (cond.starts_with("!")) {
    t.kind = AnimatorTransition::Kind::BoolFalse;
    t.parameter = std::string(trim(cond.substr(1)));
  } else if (const size_t eq = cond.find('='); eq != std::string_view::npos) {
    t.parameter = std::string(trim(cond.substr(0, eq)));
    const std::string_view v = trim(cond.substr(eq + 1));
    if (v == "true")
      t.kind = AnimatorTransition::Kind::BoolTrue;
    else if (v == "false")
      t.kind = AnimatorTransition::Kind::BoolFalse;
    else
      return fail("a bool condition compares with true or false");
  } else {
    t.kind = AnimatorTransition::Kind::BoolTrue;
    t.parameter = std::string(cond);
  }
  // Rejects leftovers such as "moving fast", which the plain form would otherwise take as one
  // name.
  if (t.parameter.empty() || t.parameter.find(' ') != std::string::npos) return fail("bad parameter name");
  return t;
}

void Animator::set_bool(std::string_view name, bool value) {
  for (auto& [n, v] : bools_)
    if (n == name) {
      v = value;
      return;
    }
  bools_.emplace_back(std::string(name), value);
}

// A bool that was never set reads as false, so a "!moving" condition holds from the start.
bool Animator::get_bool(std::string_view name) const {
  for (auto& [n, v] : bools_)
    if (n == name) return v;
  return false;
}

// Setting a trigger twice before it is used counts once.
void Animator::set_trigger(std::string_view name) {
  if (!is_trigger_set(name)) triggers_.emplace_back(name);
}

void Animator::reset_trigger(std::string_view name) { std::erase(triggers_, name); }

bool Animator::is_trigger_set(std::string_view name) const {
  return std::find(triggers_.begin(), triggers_.end(), name) != triggers_.end();
}

void Animator::add_state(std::string name, std::string clip) {
  if (clip.empty()) clip = name;
  code_states_.push_back({std::move(name), std::move(clip)});
  built_ = false;
}

void Animator::add_transition(AnimatorTransition t) {
  code_transitions_.push_back(std::move(t));
  built_ = false;
}

const Animator::State* Animator::find_state(std::string_view name) const {
  for (auto& s : states_)
    if (s.name == name) return &s;
  return nullptr;
}

void Animator::build() {
  if (built_ && built_states_ == state_texts && built_transitions_ == transition_texts) return;
  built_ = true;
  built_states_ = state_texts;
  built_transitions_ = transition_texts;
  states_.clear();
  transitions_.clear();
  for (const std::string& s : state_texts) {
    const size_t eq = s.find('=');
    // Without '=', eq is npos and substr takes the whole text. "walk=walk_clip" gives walk and
    // walk_clip, while "walk=" falls back to walk for both.
    const std::string name(trim(std::string_view(s).substr(0, eq)));
    std::string clip = eq == std::string::npos ? name : std::string(trim(std::string_view(s).substr(eq + 1)));
    if (!name.empty()) states_.push_back({name, clip.empty() ? name : clip});
  }
  for (const std::string& s : transition_texts) {
    std::string err;
    if (auto t = parse_transition(s, &err))
      transitions_.push_back(std::move(*t));
    else
      std::fprintf(stderr, "Animator: %s\n", err.c_str());
  }
  // Entries added in code come after those from the texts. find_state takes the first match, so a
  // text state wins over a code state of the same name.
  states_.insert(states_.end(), code_states_.begin(), code_states_.end());
  transitions_.insert(transitions_.end(), code_transitions_.begin(), code_transitions_.end());
}

// The state changes even when the name is not in the list or the object has no Animation; then no
// clip is started.
void Animator::go_to(std::string_view name, float fade) {
  state_ = std::string(name);
  const State* s = find_state(name);
  if (!s || !object()) return;
  if (auto* anim = obj().get<Animation>()) {
    if (fade > 0)
      anim->cross_fade(s->clip, fade);
    else
      anim->play(s->clip);
  }
}

void Animator::on_create() { enter_default(); }

// Does nothing once a state is set, for example by an earlier go_to. With no state to choose,
// state_ stays empty and evaluate tries again on the next tick.
void Animator::enter_default() {
  build();
  if (!state_.empty()) return;
  const std::string first = !default_state.empty() ? default_state : (states_.empty() ? "" : states_[0].name);
  if (!first.empty()) go_to(first, 0);
}

void Animator::update(float) { evaluate(); }

bool Animator::evaluate() {
  // Entering the default state uses up this tick; conditions are first checked on the next one.
  if (state_.empty()) {
    enter_default();
    return false;
  }
  build();
  for (const AnimatorTransition& t : transitions_) {
    if (t.from != "*" && t.from != state_) continue;
    // Without this, "* -> attack : angry" would enter attack again on each tick while angry is
    // true. An explicit "attack -> attack" can still fire.
    if (t.from == "*" && t.to == state_) continue;
    bool ok = false;
    switch (t.kind) {
      case AnimatorTransition::Kind::Trigger: ok = is_trigger_set(t.parameter); break;
      case AnimatorTransition::Kind::BoolTrue: ok = get_bool(t.parameter); break;
      case AnimatorTransition::Kind::BoolFalse: ok = !get_bool(t.parameter); break;
    }
    if (!ok) continue;
    // Cleared only when its transition fires, so a trigger set in a state that has no use for it
    // stays waiting.
    if (t.kind == AnimatorTransition::Kind::Trigger) reset_trigger(t.parameter);
    go_to(t.to, t.fade);
    return true;
  }
  return false;
}

}  // namespace gy
