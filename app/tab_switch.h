#pragma once
#include <vector>

#include "platform/core/component.h"

namespace gy {

// Shows one of several pages (the palette's category lists) and hides the others: "ShowPage"
// with the page's index, sent by the tab buttons.
struct tab_switch : ComponentOf<tab_switch> {
  GY_COMPONENT_NAME("tab_switch")
  std::vector<ObjRef> pages;
  int shown = 0;
  tab_switch() { on("ShowPage", &tab_switch::ShowPage); }
  void fields(FieldVisitor& f) override {
    f("pages", pages);
    f("shown", shown);
  }
  void ShowPage(int index);
};

}  // namespace gy
