#pragma once
#include <vector>

#include "app/messages.h"
#include "platform/core/component.h"

namespace gy {

// Shows one of several pages (the palette's category lists) and hides the others: "ShowPage"
// with the page's index, sent by the tab buttons.
struct tab_switch : ComponentOf<tab_switch> {
  GY_COMPONENT_NAME("tab_switch")
  std::vector<ObjRef> pages;
  int shown = 0;
  // The tab buttons (this object's children) take these colours with their page.
  Color selected_color = {0.227f, 0.482f, 0.835f, 1};
  Color idle_color = {0.353f, 0.396f, 0.467f, 1};
  static void handlers(Handlers<tab_switch>& h) { h.on(msg::ShowPage, &tab_switch::ShowPage); }
  void fields(FieldVisitor& f) override {
    f("pages", pages);
    f("shown", shown);
    f("selected_color", selected_color);
    f("idle_color", idle_color);
  }
  void ShowPage(int index);
};

}  // namespace gy
