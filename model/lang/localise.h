#pragma once
// The string tables of the game's languages: texts, block names and block descriptions, picked
// by index, and the interface table that gives every text of the interface in each language. The
// set follows the device's language; Russian only when allowed, Czech when forced.
#include <array>
#include <string>
#include <unordered_map>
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
  // The interface table, a resource: rows of one text in each language ("en", "ru", "zh", "cs").
  std::string interface_table = "lang/interface.json";

  // The selected set.
  std::vector<std::string> language, units_names, obj_helps;
  std::string selected = "English";

  void fields(FieldVisitor& f) override;
  void on_create() override;
  void start() override { select(); }
  void on_destroy() override;
  void select();

  std::string text(int i) const { return at(language, i); }
  std::string unit_name(int i) const { return at(units_names, i); }
  std::string obj_help(int i) const { return at(obj_helps, i); }

  // The shown form of an interface text in the selected language; nullptr when it is shown as it
  // stands (English, or a text the table does not carry).
  const std::string* translate(const std::string& english) const;
  // The same as a value, for texts the game builds: `english` with "{0}", "{1}"... replaced.
  std::string tr(const std::string& english, const std::vector<std::string>& args = {}) const;

  // The table's language columns, in the order of the sets.
  static constexpr std::array<const char*, 4> kColumns{"en", "ru", "zh", "cs"};
  static constexpr std::array<const char*, 4> kSets{"English", "Russian", "Chinese", "Czech"};
  // Reads an interface table: one row per text, columns as above (missing ones empty); false
  // with a reason on a malformed file.
  static bool read_interface_table(const std::string& json, std::vector<std::array<std::string, 4>>& rows,
                                   std::string* error);
  // "a__b" becomes "a", a line break, "b".
  static std::string line_breaks(std::string s);

  std::vector<std::array<std::string, 4>> interface_rows;

 private:
  static std::string at(const std::vector<std::string>& t, int i) {
    return i >= 0 && static_cast<size_t>(i) < t.size() ? t[static_cast<size_t>(i)] : std::string();
  }
  void load_interface_table();
  std::unordered_map<std::string, std::string> shown_;  // English -> selected language
  bool translating_ = false;
};

}  // namespace gy
