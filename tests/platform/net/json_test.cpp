// The database's JSON: order kept, integers apart from doubles, bodies in plain ASCII.
#include <gtest/gtest.h>

#include "platform/net/json.h"

namespace gy::net {
namespace {

TEST(NetJson, ParsesInTextOrderWithIntegersApartAndNullAsItsOwnValue) {
  const auto r = parse_json(R"( {"z": 1, "a": -9223372036854775808, "m": 1.5, "e": 2e3, "s": "h\u00e9\ud83d\ude00\n",
                                 "n": null, "b": [true, false, {}], "o": {"y": 1, "x": 2}} )");
  ASSERT_TRUE(r.ok()) << r.error;
  const auto& ms = r.value.as_object().members();
  // An ASSERT, since the lines below index into the members.
  ASSERT_EQ(ms.size(), 8u);
  EXPECT_EQ(ms[0].key, "z");
  EXPECT_EQ(ms[1].key, "a");
  EXPECT_TRUE(r.value.find("z")->is_int());
  EXPECT_EQ(r.value.find("a")->as_int(), INT64_MIN);
  EXPECT_FALSE(r.value.find("m")->is_int());
  EXPECT_DOUBLE_EQ(r.value.find("m")->as_double(), 1.5);
  EXPECT_FALSE(r.value.find("e")->is_int());  // an exponent makes a double, as the service's readers do
  // U+00E9 becomes the two bytes c3 a9, and the surrogate pair d83d de00 joins into U+1F600, the
  // four bytes f0 9f 98 80.
  EXPECT_EQ(r.value.find("s")->as_string(), "h\xc3\xa9\xf0\x9f\x98\x80\n");
  EXPECT_TRUE(r.value.find("n")->is_null());
  EXPECT_EQ(r.value.find("o")->as_object().members()[0].key, "y");
  EXPECT_TRUE(parse_json("null").value.is_null());
  // Too large for 64 bits: a double.
  EXPECT_FALSE(parse_json("18446744073709551616").value.is_int());
}

TEST(NetJson, RefusesMalformedAndTooDeepTextAndMergesRepeatedKeys) {
  // Among these are a missing colon, trailing commas, a leading zero, a point without digits, an
  // unknown escape, a raw newline inside a string and text after a complete value.
  for (const char* bad : {"", "{", "{\"a\" 1}", "[1,]", "{\"a\":1,}", "01", "1.", "\"\\x\"", "\"a\nb\"", "nul",
                          "{} x", "\"\\ud800", "-", "[1 2]"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(parse_json(bad).ok());
  }
  // Parsing must end in an error here, not in an exhausted stack; 200 closed levels must still
  // pass.
  std::string deep(100000, '[');
  EXPECT_FALSE(parse_json(deep).ok());
  EXPECT_TRUE(parse_json(std::string(200, '[') + std::string(200, ']')).ok());

  // Repeated keys: the first place, the last value, in small and large objects alike.
  std::string big = "{";
  // Writes k0 to k19, each with a trailing comma so that the two repeats can follow: 22 members in
  // the text, 20 after merging.
  for (int i = 0; i < 20; ++i) big += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  big += "\"k3\":99,\"k0\":7}";
  for (const std::string& text : {std::string(R"({"a":1,"b":2,"a":3})"), big}) {
    const auto r = parse_json(text);
    ASSERT_TRUE(r.ok());
    const auto& ms = r.value.as_object().members();
    EXPECT_EQ(ms[0].key, ms[0].key == "a" ? "a" : "k0");
    if (ms[0].key == "a") {
      EXPECT_EQ(ms.size(), 2u);
      EXPECT_EQ(ms[0].value.as_int(), 3);
    } else {
      EXPECT_EQ(ms.size(), 20u);
      EXPECT_EQ(r.value.find("k3")->as_int(), 99);
      EXPECT_EQ(r.value.find("k0")->as_int(), 7);
      EXPECT_EQ(r.value.find("k19")->as_int(), 19);
    }
  }
}

TEST(NetJson, WritesPlainAsciiWithUtf16EscapesInInsertionOrder) {
  Json v = Json::object();
  v.set("name", "Gr\xc3\xbcn \"car\"\\");
  v.set("data_creation", "-8586237700854775808");
  v.set("rating", 1);
  v.set("creator_name", "\xe6\xb1\xbd\xf0\x9f\x98\x80\t\x7f");
  v.set("name", "kept in place");
  EXPECT_EQ(to_ascii_json(v), "{\"name\":\"kept in place\",\"data_creation\":\"-8586237700854775808\","
                              "\"rating\":1,\"creator_name\":\"\\u6c7d\\ud83d\\ude00\\u0009\\u007f\"}");
  Json q = Json::object();
  q.set("a\"b", "x\\y\xc3\xbc\xff");  // a byte that is no UTF-8 becomes U+FFFD
  // Keys are escaped by the same rules as values.
  EXPECT_EQ(to_ascii_json(q), "{\"a\\\"b\":\"x\\\\y\\u00fc\\ufffd\"}");
  // Read back, the text gives the same value.
  EXPECT_EQ(parse_json(to_ascii_json(v)).value.find("creator_name")->as_string(), "\xe6\xb1\xbd\xf0\x9f\x98\x80\t\x7f");
}

TEST(NetJson, LargeObjectsFindMembersByIndexAndStayInOrderWhenSet) {
  Json o = Json::object();
  for (int i = 0; i < 1000; ++i) o.set("m" + std::to_string(i), i);
  EXPECT_EQ(o.find("m777")->as_int(), 777);
  // Setting a present key replaces its value where it stands, so m5 stays at position 5, while a
  // new key goes to the end.
  o.set("m5", -5);
  o.set("new", 1);
  EXPECT_EQ(o.find("m5")->as_int(), -5);
  EXPECT_EQ(o.find("new")->as_int(), 1);
  EXPECT_EQ(o.as_object().members()[5].key, "m5");
  EXPECT_EQ(o.as_object().members().back().key, "new");
  // Lookup must work in a copy too, on the copy's own members.
  const Json copy = o;
  EXPECT_EQ(copy.find("m999")->as_int(), 999);
}

}  // namespace
}  // namespace gy::net
