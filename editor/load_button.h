#pragma once
// One entry of the load list (and one row of the shared list): its load button sends "SendLoad"
// here, its delete button "SendRemove".
#include <string>

#include "editor/messages.h"
#include "platform/core/component.h"

namespace gy {

struct load_button : ComponentOf<load_button> {
  GY_COMPONENT_NAME("load_button")

  bool user_mechs = false;     // a row of the shared list
  ObjRef firebase_manager;     // the online controller, found on creation for shared-list rows
  std::string target_file;     // base name of the machine file
  ObjRef cam;                  // the main camera object

  static void handlers(Handlers<load_button>& h) {
    h.on(msg::TakeTarget, &load_button::TakeTarget);
    h.on(msg::LoadEntry, &load_button::SendLoad);
    h.on(msg::DeleteEntry, &load_button::SendRemove);
  }
  void fields(FieldVisitor& f) override {
    f("user_mechs", user_mechs);
    f("target_file", target_file);
  }
  void on_create() override;

  void TakeTarget(const std::string& name) { target_file = name; }
  void SendLoad();
  void SendRemove();
};

}  // namespace gy
