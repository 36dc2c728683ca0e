/*
 * Keeps the text, focus and pressed look of a one-line entry in step with pointer, keyboard and
 * interface. Focus changes go through UiSystem when the object's scene has one, and otherwise act
 * on the field itself. An input that ends reaches lose_focus, which runs the closing events.
 * Typing and backspace change only the string; refresh later copies it to the Text components.
 */
#include "platform/ui/input_field.h"

#include <cmath>

#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/utf8.h"
#include "platform/ui/widget_util.h"

namespace gy::ui {

namespace {
// `s` cut to `limit` code points (0: no limit); control characters dropped.
std::string clean(std::string_view s, int limit, size_t already) {
  // `already` is the number of code points the field holds, so a limit of 5 with 3 held lets 2
  // more in. Control characters are skipped before the limit test and use up none of it.
  std::string out;
  size_t n = already;
  for (size_t i = 0; i < s.size();) {
    const char32_t cp = next_code_point(s, i);
    if (cp < 0x20 || cp == 0x7F) continue;
    if (limit > 0 && n >= static_cast<size_t>(limit)) break;
    append_utf8(out, cp);
    ++n;
  }
  return out;
}
}  // namespace

namespace {
UiSystem* ui_of(const Component& c) { return c.object() && c.object()->scene() ? UiSystem::of(*c.object()->scene()) : nullptr; }
}  // namespace

void InputField::activate() {
  if (UiSystem* ui = ui_of(*this))
    ui->set_focus(this);
  else
    gain_focus();
}

void InputField::end_edit() {
  if (!focused_) return;
  if (UiSystem* ui = ui_of(*this); ui && ui->focused() == this)
    ui->set_focus(nullptr);
  else
    lose_focus();
}

void InputField::submit() {
  if (!focused_) return;
  // Carries the reason for the ending through end_edit to lose_focus, which runs on_submit only
  // when this is set.
  submitting_ = true;
  end_edit();
  submitting_ = false;
}

void InputField::lose_focus() {
  if (!focused_) return;
  focused_ = false;
  // Both flags are cleared before the events run, so a handler that calls end_edit or submit finds
  // the field unfocused and returns at once.
  const bool submitted = submitting_;
  submitting_ = false;
  if (submitted) on_submit.invoke(obj(), Arg(text));
  on_end_edit.invoke(obj(), Arg(text));
}

void InputField::type(std::string_view utf8) {
  if (!focused_ || !look.interactable) return;
  const std::string add = clean(utf8, character_limit, utf8_length(text));
  if (add.empty()) return;
  text += add;
  on_value_changed.invoke(obj(), Arg(text));
}

void InputField::backspace() {
  if (!focused_ || !look.interactable || text.empty()) return;
  pop_utf8(text);
  on_value_changed.invoke(obj(), Arg(text));
}

void InputField::set_text(std::string_view utf8) { text = clean(utf8, character_limit, 0); }

void InputField::refresh(double time) {
  SceneObject* t = text_component ? text_component.get() : find_descendant(obj(), {"Text", "text"});
  SceneObject* p = placeholder ? placeholder.get() : find_descendant(obj(), {"Placeholder", "placeholder"});
  if (Text* tc = t ? t->get<Text>() : nullptr) {
    tc->text = text;
    // The caret shows for the first 0.55 of each second.
    tc->show_caret = focused_ && std::fmod(time, 1.0) < 0.55;
  }
  if (Text* pc = p ? p->get<Text>() : nullptr) pc->hidden = !text.empty() || focused_;
}

void InputField::pointer_down(const PointerEvent&) {
  if (!look.interactable) return;
  ++look.held;
  look.apply(obj());
}

void InputField::pointer_up(const PointerEvent&) {
  // Does not test `interactable`, so a field switched off during a press still gives that press
  // up.
  if (look.held <= 0) return;
  --look.held;
  look.apply(obj());
}

void InputField::pointer_click(const PointerEvent&) {
  if (look.interactable && is_active_and_enabled()) activate();
}

void InputField::on_disable() { end_edit(); }

}  // namespace gy::ui
