#pragma once
// Effects that clean up after themselves (debris and remains are in clean_up.h): sound objects
// that go when their sound ends, and surfaces that grow bloodier stage by stage.
#include <string>
#include <vector>

#include "platform/core/component.h"

namespace gy {

struct AudioSource;
struct MeshRenderer;

// A one-shot sound object: plays its source and goes when the clip has ended.
struct sound_destroyer : ComponentOf<sound_destroyer> {
  GY_COMPONENT_NAME("sound_destroyer")
  AudioSource* aud = nullptr;
  void on_create() override;

 private:
  Routine run();
};

// A block surface that shows the next of its blood pictures on each "Blood"; the last one stays.
struct blooder : ComponentOf<blooder> {
  GY_COMPONENT_NAME("blooder")
  std::vector<std::string> tex;  // configured: the stages' textures, by name
  int blood_index = 0;           // the next stage
  MeshRenderer* rend = nullptr;

  static void handlers(Handlers<blooder>& h);
  void fields(FieldVisitor& f) override { f("tex", tex); }
  void on_create() override;
  void Blood();
};

}  // namespace gy
