#include <gtest/gtest.h>

#include "editor/save_names.h"

using namespace gy;

TEST(SaveNames, TypedNamesBecomePlainFileNames) {
  struct Case {
    std::string typed, clean;
  };
  const Case cases[] = {
      {"racer", "racer"},
      {"My car 2", "My car 2"},
      {"a/b\\c", "abc"},                         // path separators go
      {"..", ""},                                 // never the parent folder
      {".", ""},
      {"../../etc/passwd", "etcpasswd"},          // nor a way out of the folder
      {".hidden", "hidden"},                      // no hidden files
      {"car. ", "car"},                           // no trailing dots or blanks
      {std::string("a\0b", 3), "ab"},             // NUL
      {"tab\there\nnew", "tabherenew"},           // control characters
      {"what?<>:\"|*", "what"},                   // characters file systems refuse
      {"\xff\xfe" "ok\xc3", "ok"},                // bytes that are not UTF-8
      {"\xc0\xaf" "x", "x"},                      // an overlong slash
      {"Машина", "Машина"},                       // other scripts stay
      {"汽车", "汽车"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(clean_save_name(c.typed), c.clean) << "typed: " << c.typed;
    if (!c.clean.empty()) {
      EXPECT_TRUE(is_save_name(c.clean)) << c.clean;
    }
  }
  EXPECT_FALSE(is_save_name(""));
  EXPECT_FALSE(is_save_name("../x"));
  EXPECT_FALSE(is_save_name("a/b"));
}

TEST(SaveNames, LongNamesAreCutAtACharacterBoundary) {
  std::string typed;
  for (int i = 0; i < 100; ++i) typed += "ж";  // two bytes each
  const std::string clean = clean_save_name(typed);
  EXPECT_LE(clean.size(), kMaxSaveNameBytes);
  EXPECT_EQ(clean.size() % 2, 0u) << "no half character";
  EXPECT_TRUE(is_save_name(clean));
}
