/*
 * Picks one language's tables and answers lookups of interface texts from them. Creation loads the
 * interface rows, selects the language and then gives the interface system a translator that calls
 * back into this component; destruction takes that translator away. Selection runs again at start
 * and may be repeated, because it overwrites the chosen tables and rebuilds the lookup map each
 * time.
 */
#include "model/lang/localise.h"

#include <nlohmann/json.hpp>

#include "platform/core/scene.h"
#include "platform/services/services.h"
#include "platform/ui/ui_system.h"

namespace gy {

namespace {

// The two help texts the game carries itself, for placing and for removing a block; they replace
// the tables' entries 19 and 20 (Czech keeps its own).
constexpr int kPlaceHelp = 19, kRemoveHelp = 20;
// Indexed by language (English, Russian, Chinese), then by help (place, remove), then by line. The
// language order has to match the set numbers that select() passes to write_built_in.
const char* const kBuiltIn[3][2][4] = {
    {{"In order for create a unit", "1. Select it from the list by clicking on it.",
      "2. Click on the desired anchor, will preview the unit.", "3. Click to create"},
     {"To remove the block.", "1. Go to erasing mode by pressing the Erasing button",
      "2. Click the unit you selected, unit painted in red color.", "3. Click Erase"}},
    {{"Для того чтобы создать блок.", "1. Выберете его из списка нажав на него.",
      "2. Нажмите на нужный вам якорь, появится силуэт блока.", "3. Нажмите кнопку создать"},
     {"Для того чтобы удалить блок.", "1. Перейдите в режим удаления, нажав на кнопку Удаление",
      "2. Нажмите на нужный вам блок, блок окрасится в красный цвет.", "3. Нажмите кнопку Убрать"}},
    {{"为了创建一个单元.", "1.在列表中点击选择.", "2.点击需要的部分，可以预览该单元", "3.点击创建"},
     {"删除模块", "1、按清除按钮，进入清除模式", "2、点击你选择的单位，它会变成红色", "3、点击清除"}},
};

std::string joined(const char* const (&lines)[4]) {
  std::string s;
  for (int i = 0; i < 4; ++i) s += (i ? "\n" : "") + std::string(lines[i]);
  return s;
}

void write_built_in(std::vector<std::string>& table, int set) {
  // Entry 20 needs a table of at least 21 entries; a longer table keeps its size and its other
  // texts.
  if (table.size() <= kRemoveHelp) table.resize(kRemoveHelp + 1);
  table[kPlaceHelp] = joined(kBuiltIn[set][0]);
  table[kRemoveHelp] = joined(kBuiltIn[set][1]);
}

}  // namespace

void localise::fields(FieldVisitor& f) {
  f("English", English);
  f("English_units", English_units);
  f("English_obj_helps", English_obj_helps);
  f("Russian", Russian);
  f("Russian_units", Russian_units);
  f("Russian_obj_helps", Russian_obj_helps);
  f("Chinese", Chinese);
  f("Chinese_units", Chinese_units);
  f("Chinese_obj_helps", Chinese_obj_helps);
  f("Czech", Czech);
  f("Czech_units", Czech_units);
  f("Czech_obj_helps", Czech_obj_helps);
  f("need_rus", need_rus);
  f("force_cz", force_cz);
  f("interface_table", interface_table);
}

void localise::on_create() {
  // The rows must be loaded before select(), which builds the lookup map from them.
  load_interface_table();
  select();
  if (object() && object()->scene())
    if (auto* ui = ui::UiSystem::of(scene())) {
      // The translator holds a pointer to this component, so it must not outlive it; on_destroy
      // clears it.
      ui->set_translator([this](const std::string& s) { return translate(s); });
      translating_ = true;
    }
}

void localise::on_destroy() {
  // The flag limits the clearing to a component that installed a translator itself.
  if (translating_ && object() && object()->scene())
    if (auto* ui = ui::UiSystem::of(scene())) ui->set_translator(nullptr);
  translating_ = false;
}

bool localise::read_interface_table(const std::string& json, std::vector<std::array<std::string, 4>>& rows,
                                    std::string* error) {
  // With exceptions turned off, broken JSON comes back as a discarded value, which the next check
  // turns into an error.
  const auto doc = nlohmann::json::parse(json, nullptr, false);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("rows") || !doc["rows"].is_array()) {
    if (error) *error = "the interface table is not an object with a list of rows";
    return false;
  }
  rows.clear();
  for (const auto& r : doc["rows"]) {
    if (!r.is_object() || !r.contains("en") || !r["en"].is_string()) {
      if (error) *error = "an interface table row without an English text: " + r.dump();
      // A bad row ends the reading, and the rows before it stay in the list.
      return false;
    }
    std::array<std::string, 4> row;
    // A column that is absent or not a string stays empty, and select() later skips it, so that
    // text is shown in English.
    for (size_t c = 0; c < kColumns.size(); ++c)
      if (r.contains(kColumns[c]) && r[kColumns[c]].is_string()) row[c] = r[kColumns[c]].get<std::string>();
    rows.push_back(std::move(row));
  }
  return true;
}

void localise::load_interface_table() {
  if (interface_table.empty() || !object() || !object()->scene() || !scene().services()) return;
  Services& sv = *scene().services();
  const auto text = sv.resources().read_text(interface_table);
  std::string why;
  if (!text) sv.log("cannot read the interface table " + interface_table);
  else if (!read_interface_table(*text, interface_rows, &why)) sv.log(interface_table + ": " + why);
}

void localise::select() {
  std::string device = "English";
  if (object() && object()->scene() && scene().services()) device = scene().services()->language();
  // Each step may override the one before, so forcing Czech wins over everything.
  write_built_in(English, 0);
  std::string lang = "English";
  // Without need_rus, a Russian device keeps the English set.
  if (need_rus && device == "Russian") {
    write_built_in(Russian, 1);
    lang = "Russian";
  }
  if (device == "Chinese") {
    write_built_in(Chinese, 2);
    lang = "Chinese";
  }
  if (device == "Czech" || force_cz) lang = "Czech";
  // The fallback to English is made table by table: Czech texts without Czech block names are
  // shown with the English block names.
  auto pick = [&](std::vector<std::string>& t, std::vector<std::string>& u, std::vector<std::string>& h) {
    language = t.empty() ? English : t;
    units_names = u.empty() ? English_units : u;
    obj_helps = h.empty() ? English_obj_helps : h;
  };
  // The column is the language's position in kColumns; 0 is English, which needs no lookup map.
  size_t column = 0;
  if (lang == "Russian") pick(Russian, Russian_units, Russian_obj_helps), column = 1;
  else if (lang == "Chinese") pick(Chinese, Chinese_units, Chinese_obj_helps), column = 2;
  else if (lang == "Czech") pick(Czech, Czech_units, Czech_obj_helps), column = 3;
  else pick(English, English_units, English_obj_helps);
  selected = lang;
  // Clearing first drops the previous language's entries. If two rows share an English text,
  // emplace keeps the first one.
  shown_.clear();
  if (column != 0)
    for (const auto& row : interface_rows)
      if (!row[column].empty() && row[column] != row[0]) shown_.emplace(row[0], row[column]);
}

// The result points into the lookup map, so it is valid only until the next select().
const std::string* localise::translate(const std::string& english) const {
  if (shown_.empty() || english.empty()) return nullptr;
  const auto it = shown_.find(english);
  return it == shown_.end() ? nullptr : &it->second;
}

std::string localise::tr(const std::string& english, const std::vector<std::string>& args) const {
  const std::string* t = translate(english);
  std::string s = t ? *t : english;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string mark = "{" + std::to_string(i) + "}";
    // The search goes on after the inserted text, so an argument that contains its own mark is not
    // replaced endlessly. For example, "{0} of {1}" with "3" and "5" becomes "3 of 5".
    for (size_t at = s.find(mark); at != std::string::npos; at = s.find(mark, at + args[i].size()))
      s.replace(at, mark.size(), args[i]);
  }
  return s;
}

std::string localise::line_breaks(std::string s) {
  // Four underscores in a row give two line breaks, and an odd one left over stays.
  for (size_t at = s.find("__"); at != std::string::npos; at = s.find("__", at + 1)) s.replace(at, 2, "\n");
  return s;
}

}  // namespace gy
