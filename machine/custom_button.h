#pragma once
// A control button of the player's own, in the controls panel: the machine's parts it drives
// (moving parts of mechanisms and wheels, thruster nozzles, weapons), one direction per part and
// its icon. The editor makes it step by step with named messages; in play a press drives every
// bound part's receiver in the part's direction and a release stops them. The machine file keeps
// the parts' scene indices, the directions and the icon.
//
// While the button is being made its parts are highlighted green (each renderer gets a green copy
// of its material and its own back afterwards, so blocks sharing a pooled material stay as they
// were) and an arrow beside each part shows which way pressing will move it.
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/scene_object.h"
#include "platform/render/material.h"

namespace gy {

struct custom_button_component : ComponentOf<custom_button_component> {
  GY_COMPONENT_NAME("custom_button")

  // ---- configured ----
  std::vector<std::string> icos;  // the icon sprites, by icon index
  ObjRef rot_dir_ind;             // the turning-direction indicator template
  ObjRef force_indic;             // the pushing-direction indicator template
  // The indicator faces: the names of the faces below an indicator's "ind" (one is shown).
  std::string forward_ind = "forward", back_ind = "back", force_ind_left = "left", force_ind_right = "right";

  // ---- kept in the machine file ----
  std::vector<int> objs_indexis;  // each bound part's scene index
  std::vector<int> directs;       // each bound part's direction, -1 or 1
  int ico_index = 0;

  // ---- working state ----
  std::vector<ObjRef> objs;       // the bound parts, in binding order
  std::vector<ObjRef> root_objs;  // each part's receiver of "custom" and "custom_go" (may be empty)
  int objs_count = 0;
  bool delet_mode = false;
  std::vector<ObjRef> indicators;  // shown while the button is being made
  std::vector<size_t> indicator_part;  // the bound part each indicator belongs to
  std::vector<std::string> indicator_face;
  ObjRef cam;

  static void handlers(Handlers<custom_button_component>& h);
  void fields(FieldVisitor& f) override;
  void on_create() override;

  // ---- the editing steps, one message each ----
  // Binds a part, or unbinds it when it is bound already.
  void AddObj(SceneObject* part);
  // Binding is finished: indices, directions and arrows; the parts' receivers are taken over.
  void RotIndicator();
  // Flips the direction of a bound part and its arrow.
  void ChangeRot(SceneObject* part);
  void SetIco(int index);
  void CreateEnd();
  void CancelCreate();
  void DeleteMode(bool on);
  // After a restore from a machine file: the indices become parts again.
  void LoadObjects();
  // After the machine changed in the editor: each bound part's index follows it; a part that
  // left the machine is unbound.
  void ReCheckIndexis();

  // ---- pointer ----
  void Pressed();
  void Released();

  // The face an indicator of bound part k shows ("" when it has none).
  std::string face_of(size_t k) const;
  // The receiver a part's commands go to: the drive block of a moving part or a nozzle, the
  // weapon itself; nothing for anything else.
  static SceneObject* receiver_of(SceneObject* part);
  // Whether a part may be bound to a button.
  static bool bindable(const SceneObject* part);

 private:
  struct Lit {
    ObjRef renderer;
    MaterialPtr material;
    size_t part;
  };
  std::vector<Lit> lit_;

  void highlight(size_t k);
  void unhighlight(size_t k);
  void unhighlight_all();
  void remove_indicators();
  void release_parts();
  void show_icon();
  void drop_binding(size_t k);
  void make_indicator(size_t k);
  void set_face(size_t i, const std::string& face);
  void hide_controls();
};

}  // namespace gy
