#pragma once
// A lamp on a block. A plain lamp (a headlight) follows the lights switch; a reacting lamp (a
// tail lamp) lights up only while the machine is driven forward, its glass showing the lit or
// the unlit picture accordingly, and gives light only when the lights are on.
#include <string>

#include "platform/core/component.h"

namespace gy {

struct Light;
struct MeshRenderer;

struct fara_zad : ComponentOf<fara_zad> {
  GY_COMPONENT_NAME("fara_zad")
  bool need_react = false;     // a reacting lamp
  std::string light_texture;   // the glass lit (a built-in texture's name)
  std::string empty_texture;   // the glass unlit

  Light* lit = nullptr;          // the light on the lamp's own object
  MeshRenderer* rend = nullptr;  // the glass, on the lamp's own object
  bool en_lit = false;           // the lights switch as last received
  bool shows_lit = false;        // the glass shows `light_texture` (reacting lamps)

  static void handlers(Handlers<fara_zad>& h);
  void fields(FieldVisitor& f) override {
    f("need_react", need_react);
    f("light_texture", light_texture);
    f("empty_texture", empty_texture);
  }
  void on_create() override;
  void LightEnable(bool on);
  void go(bool pressed);
  // The light takes the glass's tint colour (a painted lamp shines in its paint).
  void match_colour();
  bool light_on() const;
};

}  // namespace gy
