#pragma once
// The string tables of the game's languages: texts, block names and block descriptions, picked
// by index. The set follows the device's language; Russian only when allowed, Czech when forced.
#include <string>
#include <vector>

#include "platform/core/component.h"

namespace gy {

struct localise : ComponentOf<localise> {
  GY_COMPONENT_NAME("localise")
  std::vector<std::string> English, English_units, English_obj_helps;
  std::vector<std::string> Russian, Russian_units, Russian_obj_helps;
  std::vector<std::string> Chinese, Chinese_units, Chinese_obj_helps;
  std::vector<std::string> Czech, Czech_units, Czech_obj_helps;
  bool need_rus = true;
  bool force_cz = false;

  // The selected set.
  std::vector<std::string> language, units_names, obj_helps;
  std::string selected = "English";

  void fields(FieldVisitor& f) override;
  void on_create() override { select(); }
  void start() override { select(); }
  void select();

  std::string text(int i) const { return at(language, i); }
  std::string unit_name(int i) const { return at(units_names, i); }
  std::string obj_help(int i) const { return at(obj_helps, i); }

 private:
  static std::string at(const std::vector<std::string>& t, int i) {
    return i >= 0 && static_cast<size_t>(i) < t.size() ? t[static_cast<size_t>(i)] : std::string();
  }
};

}  // namespace gy
