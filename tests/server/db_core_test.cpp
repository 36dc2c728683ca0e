// The tree's rules without HTTP: key order, POST keys, the packed date of listing records.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "server/keys.h"
#include "server/packed_date.h"
#include "server/push_id.h"
#include "server/tree_text.h"

namespace {

using namespace gearyard::db;

// Calls the key, date and number functions directly on fixed inputs, with no server or data
// folder, so a failure points at the rule itself. Only PushIds carries state from one call to the
// next.
TEST(DbCore, KeysThatReadAs32BitIntegersComeFirstByValue) {
  std::vector<std::string> keys = {"b", "10", "-0", "9", "A", "2147483647", "007", "-2147483648",
                                   "2147483648", "0", "-1", "a", "\xC3\xA9", " x", "-"};
  std::sort(keys.begin(), keys.end(), [](const auto& x, const auto& y) { return key_less(x, y); });
  // "-0" and "007" are not the plain spelling of an integer and 2147483648 is one past the 32-bit
  // maximum, so they sort as text. Text goes by unsigned bytes: as a signed char, 0xC3 would come
  // before the space.
  const std::vector<std::string> expected = {"-2147483648", "-1", "0", "9", "10", "2147483647",
                                             " x", "-", "-0", "007", "2147483648", "A", "a", "b",
                                             "\xC3\xA9"};
  EXPECT_EQ(keys, expected);
}

TEST(DbCore, KeyValidity) {
  EXPECT_TRUE(valid_key("machine 1"));
  EXPECT_TRUE(valid_key(std::string(768, 'k')));
  EXPECT_TRUE(valid_key("\xD0\xBC"));
  // 769 bytes is one over the limit; the last three are malformed UTF-8: an overlong slash, a
  // surrogate and a cut-off sequence.
  for (const std::string& bad : std::vector<std::string>{"", "a.b", "a$", "#", "[", "]", "a/b", "\x1F", "\x7F",
                                std::string(769, 'k'), std::string("\xC0\xAF"), std::string("\xED\xA0\x80"),
                                std::string("\xD0")}) {
    EXPECT_FALSE(valid_key(bad)) << bad;
  }
}

TEST(DbCore, PushIdsSortByTimeAndStayUniqueWithinAMillisecond) {
  PushIds ids;
  std::string last;
  for (int i = 0; i < 5000; ++i) {
    const std::string key = ids.next_at(1700000000000);
    ASSERT_EQ(key.size(), 20u);
    // Strictly greater than the key before it, which also rules out duplicates.
    ASSERT_LT(last, key);
    last = key;
  }
  ASSERT_LT(last, ids.next_at(1700000000001));
  ASSERT_LT(last, ids.next_at(1600000000000)) << "a clock stepping back made a smaller key";
}

TEST(DbCore, PackedDates) {
  using namespace std::chrono;
  const sys_seconds y2020 = sys_days(year(2020) / January / 1);
  // The ticks are 637134336000000000. Local sets bit 63, so the signed text is negative; UTC adds
  // bit 62, 4611686018427387904; unspecified adds nothing.
  EXPECT_EQ(packed_local_date_text(y2020), "-8586237700854775808");
  EXPECT_EQ(packed_date(y2020, DateKind::kUtc), 5248820354427387904);
  EXPECT_EQ(packed_date(sys_days(year(1900) / January / 1), DateKind::kUnspecified), 599266080000000000);
}

TEST(DbCore, StoredDoublesStayDoubles) {
  const std::pair<double, const char*> cases[] = {{1.0, "1.0"}, {0.1, "0.1"}, {-2.5, "-2.5"},
                                                  {1e300, "1e+300"}, {123456789.0, "123456789.0"}};
  for (const auto& [value, text] : cases) {
    std::string out;
    // The ".0" keeps a whole double from being read back as an integer.
    append_json_double(out, value);
    EXPECT_EQ(out, text);
  }
}

}  // namespace
