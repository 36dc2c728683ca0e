// The string tables: which set the device's language picks, and the English fallback.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "model/lang/localise.h"
#include "platform/core/scene.h"
#include "platform/services/services.h"

using namespace gy;
namespace fs = std::filesystem;

TEST(Localise, TheDevicesLanguagePicksTheSetWithEnglishForWhatIsMissing) {
  const fs::path dir = fs::temp_directory_path() / ("gy-localise-" + std::to_string(::getpid()));
  Services services(Services::Options{dir, dir, true});
  Scene scene;
  scene.set_services(&services);
  struct Case {
    const char* device;
    bool need_rus, force_cz;
    const char* selected;
    const char* first_text;
  };
  const Case cases[] = {
      {"English", true, false, "English", "Build"},
      {"Russian", true, false, "Russian", "Stroit"},
      {"Russian", false, false, "English", "Build"},  // Russian only where allowed
      {"German", true, false, "English", "Build"},    // a language without tables
      {"English", true, true, "Czech", "Build"},      // Czech forced; its empty texts fall back
      {"Chinese", true, false, "Chinese", "Jian"},
  };
  for (const Case& c : cases) {
    services.set_language(c.device);
    auto* o = scene.create("localisation");
    auto* l = o->add<localise>();
    l->English = {"Build"};
    l->English_units = {"Box"};
    l->Russian = {"Stroit"};
    l->Chinese = {"Jian"};
    l->Czech_units = {"Krabice"};
    l->need_rus = c.need_rus;
    l->force_cz = c.force_cz;
    l->select();
    EXPECT_EQ(l->selected, c.selected) << c.device;
    EXPECT_EQ(l->text(0), c.first_text) << c.device;
    EXPECT_EQ(l->text(5), "") << "an index past the table reads empty";
    EXPECT_EQ(l->unit_name(0), std::string(c.selected) == "Czech" ? "Krabice" : "Box") << c.device;
    scene.remove(o);
    scene.run_frames(1, 0.02f);
  }
  scene.clear();
  fs::remove_all(dir);
}
