#pragma once
// A one-line text entry. A click gives it the keyboard focus; typed text goes in while it has the
// focus; Return (or a press anywhere else, or losing the focus) ends the input. Fields: the shared
// pressable fields (selectable.h) and
//   text               UTF-8 ("")
//   character_limit    most characters (code points) it takes, 0 for no limit (0)
//   text_component     the object whose Text shows the text (default: a child named "Text")
//   placeholder        the object whose Text shows while the field is empty and not focused
//                      (default: a child named "Placeholder")
//   on_value_changed   calls, with the text, after each change by typing
//   on_submit          calls, with the text, when the input ends by Return (or a script's
//                      `type`), just before on_end_edit; a press elsewhere or Escape does not submit
//   on_end_edit        calls, with the text, when the input ends
#include <string>
#include <string_view>

#include "platform/core/component.h"
#include "platform/ui/pointer.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_event.h"

namespace gy::ui {

struct InputField : ComponentOf<InputField>, PointerHandler {
  GY_COMPONENT_NAME("InputField")
  SelectableLook look;
  std::string text;
  int character_limit = 0;
  ObjRef text_component;
  ObjRef placeholder;
  UiEvent on_value_changed;
  UiEvent on_submit;
  UiEvent on_end_edit;

  void fields(FieldVisitor& f) override {
    look.fields(f);
    f("text", text);
    f("character_limit", character_limit);
    f("text_component", text_component);
    f("placeholder", placeholder);
    f("on_value_changed", on_value_changed.calls);
    f("on_submit", on_submit.calls);
    f("on_end_edit", on_end_edit.calls);
  }

  bool focused() const { return focused_; }
  // Gives this field the keyboard focus (ending the input of the field that had it).
  void activate();
  // Ends the input: the field loses the focus and on_end_edit runs. Nothing when not focused.
  void end_edit();
  // Ends the input as Return does: on_submit runs, then on_end_edit.
  void submit();
  // Typing while focused: inserts at the end up to the character limit / removes the last character.
  void type(std::string_view utf8);
  void backspace();
  // Sets the text from code (cut to the limit, no events).
  void set_text(std::string_view utf8);
  // Shows the text, the caret and the placeholder (the interface calls it every layout).
  void refresh(double time);

  bool takes_press() const override { return true; }
  void pointer_down(const PointerEvent&) override;
  void pointer_up(const PointerEvent&) override;
  void pointer_click(const PointerEvent&) override;
  void on_disable() override;

  // The interface's focus bookkeeping: gain_focus sets the flag, lose_focus clears it and runs
  // on_end_edit. Use activate() and end_edit() instead.
  void gain_focus() { focused_ = true; }
  void lose_focus();

 private:
  bool focused_ = false;
  bool submitting_ = false;
};

}  // namespace gy::ui
