// Every text the shipped game shows has its entry in the tables of all four languages, and the
// device's language with the two forcing switches picks the tables the interface is drawn in.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/support/shipped_game.h"
#include "model/catalogue/scene_names.h"
#include "model/lang/localise.h"
#include "model/lang/text_widgets.h"
#include "platform/ui/text.h"

using namespace gy;

namespace {

// Walks up from the object and puts each parent's name in front, so a leaf comes out as
// "root/child/leaf", root included. The fault messages use it to say where a text is shown.
std::string path_of(const SceneObject& o) {
  std::string p = o.name;
  for (const SceneObject* a = o.parent(); a; a = a->parent()) p = a->name + "/" + p;
  return p;
}

// Depth first, a parent's texts before its children's. Nothing here asks whether an object is
// active, so texts in hidden windows are gathered too.
void collect_texts(const SceneObject& o, std::vector<std::pair<std::string, std::string>>& out) {
  for (const auto& c : o.components())
    if (const auto* t = dynamic_cast<const ui::Text*>(c.get())) out.emplace_back(t->text, path_of(o));
  for (const auto& ch : o.children()) collect_texts(*ch, out);
}

// Null both when no object carries the tag and when that object has no localise component. The
// pointer belongs to the game's scene, so it must not outlive the game.
localise* tables_of(Game& g) {
  SceneObject* o = g.scene().find_with_tag(tag::Localisation);
  return o ? o->get<localise>() : nullptr;
}

}  // namespace

// Gathers every fault instead of stopping at the first. Texts on widgets are checked against the
// interface rows, then the index tables are compared with each other entry by entry.
TEST(Localisation, EveryTextOfTheShippedInterfaceHasAnEntryInAllFourTables) {
  test_support::ShippedGame s("texts");
  s.close_first_start_notices();
  localise* l = tables_of(*s.game);
  ASSERT_NE(l, nullptr);
  // With no rows, every text would be reported as missing, hiding the real cause.
  ASSERT_FALSE(l->interface_rows.empty()) << "content/lang/interface.json was not read";

  // Texts the index tables give are localised by those tables.
  std::set<std::string> by_index(l->English.begin(), l->English.end());
  by_index.insert(l->English_units.begin(), l->English_units.end());
  by_index.insert(l->English_obj_helps.begin(), l->English_obj_helps.end());

  std::vector<std::pair<std::string, std::string>> texts;
  for (const auto& r : s.game->scene().roots()) collect_texts(*r, texts);
  for (const auto& t : s.game->scene().templates()) collect_texts(*t, texts);
  const std::regex letter("[A-Za-z]");
  std::vector<std::string> faults;
  std::set<std::string> seen;
  for (const auto& [text, where] : texts) {
    // Skips texts without a Latin letter, such as bare numbers, those the index tables cover, and
    // repeats. The insert comes last, so a repeated text is reported once, with the first path
    // that showed it.
    if (!std::regex_search(text, letter) || by_index.count(text) || !seen.insert(text).second) continue;
    // A row with "{0}"... stands for every text the game builds from it.
    const auto row = std::find_if(l->interface_rows.begin(), l->interface_rows.end(), [&](auto& r) {
      if (r[0] == text) return true;
      if (r[0].find('{') == std::string::npos) return false;
      // Regex signs are escaped but braces are not, so the next step still finds the placeholders:
      // "Cost {0} (max)" becomes "Cost {0} \(max\)", then "Cost .* \(max\)", which fits "Cost 12
      // (max)".
      const std::string pattern = std::regex_replace(r[0], std::regex(R"([.^$|()\[\]*+?\\])"), R"(\$&)");
      return std::regex_match(text, std::regex(std::regex_replace(pattern, std::regex(R"(\{\d+\})"), ".*")));
    });
    // A missing row gives one fault per column, an incomplete row one per empty cell. The test
    // against end() must come first, since it guards the dereference.
    for (size_t c = 0; c < localise::kColumns.size(); ++c)
      if (row == l->interface_rows.end() || (*row)[c].empty())
        faults.push_back("the text \"" + text + "\" (shown by " + where + ") has no entry in the " + localise::kSets[c] +
                         " table: give it a row (column \"" + localise::kColumns[c] +
                         "\") in tools/content/interface_texts.py and run python3 tools/content/lang.py");
  }

  // The index tables: every English entry, block name and description in each language.
  const std::vector<std::string>* sets[4][3] = {{&l->English, &l->English_units, &l->English_obj_helps},
                                                {&l->Russian, &l->Russian_units, &l->Russian_obj_helps},
                                                {&l->Chinese, &l->Chinese_units, &l->Chinese_obj_helps},
                                                {&l->Czech, &l->Czech_units, &l->Czech_obj_helps}};
  // Suffixes in the order of the second index of sets; the rows of sets must likewise follow the
  // order of kSets, or messages name the wrong table.
  const char* table_names[3] = {"", "_units", "_obj_helps"};
  // Starts at 1 because English, set 0, is the reference.
  for (size_t set = 1; set < 4; ++set)
    for (size_t t = 0; t < 3; ++t) {
      const auto& english = *sets[0][t];
      const auto& other = *sets[set][t];
      // Entries pair up by position. Empty English slots are allowed to stay empty; with 10
      // English entries and 8 in the other table, 8 and 9 are reported unless blank in English.
      for (size_t i = 0; i < english.size(); ++i)
        if (!english[i].empty() && (i >= other.size() || other[i].empty()))
          faults.push_back(std::string("entry ") + std::to_string(i) + " (\"" + english[i] + "\") has no entry in the " +
                           localise::kSets[set] + table_names[t] + " table: add it in tools/content/lang.py and run it");
    }
  const size_t blocks = s.editor->objs.size();
  // English is included here, as the comparison above cannot notice that English itself is too
  // short. Table 0 is left out because its size is not tied to the number of blocks.
  for (size_t set = 0; set < 4; ++set)
    for (size_t t = 1; t < 3; ++t)
      if (sets[set][t]->size() < blocks)
        faults.push_back(std::string(localise::kSets[set]) + table_names[t] + " in tools/content/lang.py has " +
                         std::to_string(sets[set][t]->size()) + " entries for " + std::to_string(blocks) + " blocks");

  std::string all;
  for (const auto& f : faults) all += "  " + f + "\n";
  EXPECT_TRUE(faults.empty()) << all;
}

TEST(Localisation, TheDevicesLanguageAndTheSwitchesPickTheShownLanguage) {
  struct Case {
    const char* device;
    bool need_rus, force_cz;
    const char* selected;
    const char* close;  // how the interface draws "Close"
  };
  const Case cases[] = {
      {"ru_RU.UTF-8", false, false, "English", "Close"},  // a Russian device without Russian allowed
      {"ru_RU.UTF-8", true, false, "Russian", "Закрыть"},
      {"zh_CN.UTF-8", true, true, "Czech", "Zavřít"},  // a Chinese device with Czech forced
      {"zh_TW.UTF-8", true, false, "Chinese", "关闭"},
      {"cs_CZ.UTF-8", true, false, "Czech", "Zavřít"},
  };
  for (const Case& c : cases) {
    GameOptions o = test_support::ShippedGame::headless();
    o.language = c.device;
    // Two cases share the name "lang-Czech", but each game is destroyed at the end of its pass,
    // before the next one starts.
    test_support::ShippedGame s(std::string("lang-") + c.selected, o);
    localise* l = tables_of(*s.game);
    ASSERT_NE(l, nullptr);
    l->need_rus = c.need_rus;
    l->force_cz = c.force_cz;
    // The switches are set after the game has started, so the choice has to be made again for them
    // to count.
    l->select();
    EXPECT_EQ(l->selected, c.selected) << c.device;
    EXPECT_EQ(s.game->ui().shown_text("Close"), c.close) << c.device;
    s.game->frames(20);
    EXPECT_EQ(s.editor->general_text(1), l->language[1]) << "the editor's captions come from the selected set";
  }
}
