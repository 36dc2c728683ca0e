// The string tables: which set the device's language picks, the built-in help texts, the
// interface table, and the widgets that show localised texts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "model/lang/localise.h"
#include "model/lang/text_widgets.h"
#include "platform/core/scene.h"
#include "platform/services/services.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"

using namespace gy;
namespace fs = std::filesystem;

namespace {

// Checks how texts are chosen for a language, from the tables up to the widgets that draw them.
// The fixture builds a scene and its services over a folder named by the process id; tables() sets
// the device's language, fills small tables and calls select(), and the tests then read the
// outcome through text(), unit_name(), tr() or a widget. Member order counts: services is built
// from dir, and scene, declared last, is destroyed before the services it points to.
struct LangScene {
  fs::path dir = fs::temp_directory_path() / ("gy-localise-" + std::to_string(::getpid()));
  Services services{Services::Options{dir, dir, true}};
  Scene scene;
  LangScene() { scene.set_services(&services); }
  ~LangScene() {
    scene.clear();
    fs::remove_all(dir);
  }
  localise* tables(const std::string& device, bool need_rus = true, bool force_cz = false) {
    services.set_language(device);
    auto* o = scene.create("localisation");
    o->tag = "localize";
    auto* l = o->add<localise>();
    l->English = {"Build"};
    l->English_units = {"Box"};
    l->Russian = {"Stroit"};
    l->Chinese = {"Jian"};
    l->Czech = {"Stavet", "Dva__radky"};
    l->Czech_units = {"Krabice"};
    l->need_rus = need_rus;
    l->force_cz = force_cz;
    // Columns are English, Russian, Chinese, Czech; the empty cells make the second row fall back
    // to English.
    l->interface_rows = {{"Close", "Zakryt", "Guanbi", "Zavrit"}, {"Saved as {0}", "Sokhraneno kak {0}", "", ""}};
    // Has to come last: the choice depends on the device's language, need_rus and force_cz, and
    // the help texts are written into the tables filled above.
    l->select();
    return l;
  }
};

}  // namespace

TEST(Localise, TheDevicesLanguagePicksTheSetWithEnglishForWhatIsMissing) {
  struct Case {
    const char* device;
    bool need_rus, force_cz;
    const char* selected;
    const char* first_text;
    const char* close;  // the interface's "Close" as shown
  };
  const Case cases[] = {
      {"English", true, false, "English", "Build", "Close"},
      {"Russian", true, false, "Russian", "Stroit", "Zakryt"},
      {"Russian", false, false, "English", "Build", "Close"},  // Russian only where allowed
      {"German", true, false, "English", "Build", "Close"},    // a language without tables
      {"English", true, true, "Czech", "Stavet", "Zavrit"},    // Czech forced
      {"Chinese", true, true, "Czech", "Stavet", "Zavrit"},    // forcing Czech wins over Chinese
      {"Chinese", false, false, "Chinese", "Jian", "Guanbi"},  // Chinese needs no switch
      {"Czech", false, false, "Czech", "Stavet", "Zavrit"},
  };
  for (const Case& c : cases) {
    LangScene s;
    localise* l = s.tables(c.device, c.need_rus, c.force_cz);
    EXPECT_EQ(l->selected, c.selected) << c.device;
    EXPECT_EQ(l->text(0), c.first_text) << c.device;
    EXPECT_EQ(l->text(99), "") << "an index past the table reads empty";
    // Russian and Chinese have no unit table here, so they give the English "Box". The std::string
    // makes == compare characters, not pointers.
    EXPECT_EQ(l->unit_name(0), std::string(c.selected) == "Czech" ? "Krabice" : "Box") << c.device;
    EXPECT_EQ(l->tr("Close"), c.close) << c.device;
  }
}

TEST(Localise, BuiltInHelpTextsReplaceEntries19And20ExceptInCzech) {
  struct Case {
    const char* device;
    bool force_cz;
    const char* place_first_line;
  };
  const Case cases[] = {
      {"English", false, "In order for create a unit\n1. Select it from the list by clicking on it."},
      {"Russian", false, "Для того чтобы создать блок.\n1. Выберете его"},
      {"Chinese", false, "为了创建一个单元.\n1.在列表中点击选择."},
  };
  for (const Case& c : cases) {
    LangScene s;
    localise* l = s.tables(c.device, true, c.force_cz);
    // rfind from position 0 can match only at the start, so a result of 0 means the text begins
    // with this line.
    EXPECT_EQ(l->text(19).rfind(c.place_first_line, 0), 0u) << c.device << ": " << l->text(19);
    const std::string removing = l->text(20);
    EXPECT_EQ(std::count(removing.begin(), removing.end(), '\n'), 3) << "four lines";
  }
  LangScene s;
  localise* l = s.tables("Czech");
  // The fixture's Czech table has two entries, so index 19 is past its end unless select() wrote a
  // help text there.
  EXPECT_EQ(l->text(19), "") << "Czech keeps its own entries 19 and 20";
  // The fixture supplies one English entry, so the table must have been lengthened for index 19 to
  // exist.
  EXPECT_EQ(l->English[19].rfind("In order for create a unit", 0), 0u) << "English is always written";
}

TEST(Localise, TheInterfaceTableFillsPlaceholdersAndShowsWhatItLacksAsItStands) {
  LangScene s;
  localise* l = s.tables("Russian");
  EXPECT_EQ(l->tr("Saved as {0}", {"car"}), "Sokhraneno kak car");
  // A key the table lacks serves as its own text and still gets its placeholder filled;
  // translate() returns null instead, which lets a caller tell the two apart.
  EXPECT_EQ(l->tr("Unknown {0}", {"x"}), "Unknown x");
  EXPECT_EQ(l->translate("Unknown"), nullptr);
  LangScene c;
  EXPECT_EQ(c.tables("Chinese")->tr("Saved as {0}", {"car"}), "Saved as car") << "an empty column shows English";

  std::vector<std::array<std::string, 4>> rows;
  std::string why;
  EXPECT_TRUE(localise::read_interface_table(R"({"rows":[{"en":"Yes","ru":"Da"}]})", rows, &why)) << why;
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][1], "Da");
  EXPECT_EQ(rows[0][2], "");
  // In turn: no object at the top, a row without its English key, JSON that stops early, and rows
  // that are not an array.
  for (const char* bad : {"[]", R"({"rows":[{"ru":"Da"}]})", "{", R"({"rows":{}})"})
    EXPECT_FALSE(localise::read_interface_table(bad, rows, &why)) << bad;
}

TEST(Localise, TheInterfaceDrawsTextsInTheSelectedLanguage) {
  LangScene s;
  ui::UiSystem ui(s.scene);
  s.scene.add_system(&ui);
  s.tables("Czech");
  EXPECT_EQ(ui.shown_text("Close"), "Zavrit");
  // Lookup goes by the English text, so one that is already Czech finds no row and stays as it is.
  EXPECT_EQ(ui.shown_text("Zavrit"), "Zavrit");
  s.scene.clear();
  EXPECT_EQ(ui.shown_text("Close"), "Close") << "the translator leaves with the tables";
}

TEST(LocaliseWidgets, TableTextsHelpWidgetsShortTextsAndLineBreaks) {
  LangScene s;
  s.tables("Czech");
  auto* w = s.scene.create("caption");
  w->add<ui::Text>()->text = "x";
  w->add<getmytext>()->my_id = 1;
  auto* nl = s.scene.create("lines");
  nl->add<ui::Text>()->text = "one__two";
  // Adding the component rewrites the Text at once, with no frame run, so the text must be set
  // before it. The original stays in str.
  nl->add<new_liner>();
  EXPECT_EQ(nl->get<ui::Text>()->text, "one\ntwo");
  EXPECT_EQ(nl->get<new_liner>()->str, "one__two");
  // Three frames make 0.06 s, short of the delay; the five that follow bring it to 0.16 s.
  s.scene.run_frames(3, 0.02f);
  EXPECT_EQ(w->get<ui::Text>()->text, "x") << "the table is read 0.1 s later";
  s.scene.run_frames(5, 0.02f);
  EXPECT_EQ(w->get<ui::Text>()->text, "Dva\nradky") << "\"__\" becomes a line break";

  struct Case {
    const char* device;
    bool force_ru, force_cz;
    const char* text;
    const char* sprite;
  };
  const Case cases[] = {
      {"English", false, false, "en", "pic_en"},
      {"Russian", false, false, "ru", "pic_ru"},
      {"English", true, false, "ru", "pic_ru"},
      {"Czech", false, false, "cz", "pic_en"},  // no Czech picture: the English one stays
      {"Russian", false, true, "cz", "pic_ru"},
  };
  for (const Case& c : cases) {
    // Only the device's language changes here; the Czech tables made above stay in the scene and
    // do not affect these widgets.
    s.services.set_language(c.device);
    auto* o = s.scene.create("help");
    o->add<ui::Text>();
    o->add<ui::Image>();
    auto* h = o->add<help_localise>();
    h->txt_en = "en", h->spr_en = "pic_en", h->txt_ru = "ru", h->spr_ru = "pic_ru", h->txt_cz = "cz";
    h->force_ru = c.force_ru, h->force_cz = c.force_cz;
    // Called by hand once the fields are filled, so that it chooses from this case's texts,
    // pictures and force flags.
    h->on_create();
    EXPECT_EQ(o->get<ui::Text>()->text, c.text) << c.device;
    EXPECT_EQ(o->get<ui::Image>()->sprite, c.sprite) << c.device;

    auto* sh = s.scene.create("short");
    sh->add<ui::Text>();
    auto* oc = sh->add<ocal_localisatorl>();
    oc->en = "en", oc->ru = "ru", oc->cn = "cn", oc->col = Color{1, 0, 0, 1};
    oc->start();
    // This widget has no Czech text, so a Czech device gets the English one.
    EXPECT_EQ(sh->get<ui::Text>()->text, std::string(c.device) == "Russian" ? "ru" : "en") << c.device;
    EXPECT_EQ(sh->get<ui::Text>()->color.g, 0.0f);
  }
}

TEST(LocaliseWidgets, TheFlashTurnsAWhiteTextRedAndBackAndTwoFlashesAddUp) {
  LangScene s;
  auto* o = s.scene.create("menu_text");
  auto* t = o->add<ui::Text>();
  auto* e = o->add<text_effect>();
  o->send("Effect");
  // 20 frames of 0.01 s reach the middle of the flash; the 40 after them run well past its end.
  s.scene.run_frames(20, 0.01f);
  EXPECT_NEAR(t->color.g, 0.0f, 0.06f) << "half way it is red";
  EXPECT_FLOAT_EQ(t->color.r, 1.0f);
  s.scene.run_frames(40, 0.01f);
  EXPECT_NEAR(t->color.g, 1.0f, 1e-4f) << "and white again";
  EXPECT_NEAR(t->color.b, 1.0f, 1e-4f);

  o->send("Effect");
  o->send("Effect");
  s.scene.run_frames(20, 0.01f);
  // Each flash takes about 1 off green, so two go from 1 towards -1. If the second merely
  // restarted the first, green would stop near 0.
  EXPECT_LT(e->col.g, -0.5f) << "two flashes at once move the colour by their sum";
  s.scene.run_frames(40, 0.01f);
  // Each flash gives back what it took, so overlapping ones leave no lasting shift in the colour.
  EXPECT_NEAR(e->col.g, 1.0f, 1e-4f);
}
