// Access rules: the expression language, how grants cascade and validation does not, errors in a
// rules file, and the shipped rules against every request the game makes and the ones it never does.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "db_testkit.h"
#include "server/rest.h"
#include "server/rules.h"

namespace {

using namespace gearyard::db;
using gearyard::dbtest::Client;
using gearyard::dbtest::DbServer;
using gearyard::dbtest::run_db;
using gearyard::dbtest::TempDir;

// Takes JSON text rather than a value, so a test table can keep its data as plain literals.
// Malformed text makes Json::parse throw, which fails the test that passed it.
Json json(const char* text) { return Json::parse(text); }

// Wraps the text by plain concatenation: "{}" becomes {"rules": {}}. Nothing is escaped or
// balanced here, so the caller passes one complete JSON object, or a deliberately broken one when
// a RulesError is expected.
Rules rules_with(const std::string& rules_member) {
  return Rules::parse(R"js({"rules": )js" + rules_member + "}");
}

// Each expression becomes the .read rule of a/$x and is judged by a read of a/k. There data is the
// node k, $x is 'k' and root is the whole tree, so root.child('a/' + $x + '/n') reaches a/k/n,
// which is 5.
TEST(DbRules, ExpressionSemantics) {
  // The JSON parser decodes the escapes in s to three characters: h, an accented e and an emoji
  // written as a surrogate pair. That makes 1 + 1 + 2 = 4 UTF-16 units but 7 bytes of UTF-8, so a
  // length of 4 shows which unit is counted.
  const JsonRuleTree tree(json(R"js({"a": {"k": {"s": "h\u00e9\ud83d\ude00", "n": 5, "b": true,
                                               "o": {"p": 1}}}})js"));
  struct Case {
    const char* expr;
    bool allowed;
  };
  // The expressions that expect false must still parse: rules_with would throw on a syntax error
  // and end the test. Their refusal therefore comes from evaluating them.
  const std::vector<Case> cases = {
      {"data.exists() && !data.child('zz').exists()", true},
      {"data.child('s').isString() && data.child('s').val().length == 4", true},  // UTF-16 units
      {"data.child('n').isNumber() && !data.child('n').isString() && data.child('n').val() + 1 == 6", true},
      {"data.child('b').isBoolean() && data.child('b').val()", true},
      {"data.hasChildren(['s', 'n']) && !data.hasChildren(['s', 'zz'])", true},
      {"data.hasChild('o/p') && data.child('o').hasChildren() && !data.child('s').hasChildren()", true},
      {"$x == 'k' && root.child('a/' + $x + '/n').val() == 5", true},
      {"data.parent().child('k').child('o').child('p').val() === 1", true},
      {"data.child('zz').val() == null && data.getPriority() == null && auth == null", true},
      {"now > 1600000000000", true},
      {"'abc'.contains('b') && 'abc'.beginsWith('a') && 'abc'.endsWith('c')", true},
      {"'aXa'.replace('a', 'bb') == 'bbXbb' && 'Ab'.toLowerCase() == 'ab' && 'Ab'.toUpperCase() == 'AB'", true},
      {"1 + 2 * 3 == 7 && 7 % 4 == 3 && -2 < -1 && 6 / 4 == 1.5 && 'a' < 'b' && 2 >= 2", true},
      {"'n' + 1 == 'n1' && 1 !== 2", true},
      {"true ? 1 == 1 : false", true},
      {"false || (true && !false)", true},
      // No coercion between kinds.
      {"1 == '1'", false},
      {"true == 1", false},
      // A rule whose value is no boolean grants nothing.
      {"data.child('n').val()", false},
      {"'yes'", false},
      // A rule that fails while it runs is false as a whole, also under a "!".
      {"data.val() == null", false},  // the value of an object
      {"data.child('zz').val() < 1", false},
      {"!(data.child('zz').val() < 1)", false},
      {"root.parent().exists()", false},
      {"data.child('s').val().length > 'x'", false},
      {"data.child('a.b').exists() || true", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expr);
    // Going through a Json string makes dump() add the quotes and any escapes, so an expression
    // can be spliced into the rules text whatever characters it holds.
    const Json expr = c.expr;
    const Rules rules = rules_with(R"js({"a": {"$x": {".read": )js" + expr.dump() + "}}}");
    EXPECT_EQ(rules.can_read({"a", "k"}, tree, rules_now()), c.allowed);
  }
}

// The rules and the stored tree stay fixed through the whole test. Every case is judged against
// that same tree, because can_write only decides and applies nothing, so the cases do not depend
// on their order.
TEST(DbRules, GrantsCascadeDownValidationHoldsAtEveryWrittenNodeAndDoesNotCascade) {
  // The raw string needs its js delimiter: rules such as "newData.isNumber()" contain a closing
  // parenthesis followed by a quote, which would end an undelimited raw string early.
  const Rules rules = rules_with(R"js({
    // comments are allowed, as in the hosted service's editor
    "open": {".read": true, ".write": true, "deep": {".read": false, ".write": false}},
    "mixed": {"$k": {".write": "newData.isNumber()"}},
    "v": {".write": true, ".validate": "newData.hasChildren(['x'])",
          "x": {".validate": "newData.isNumber()"}, "$other": {".validate": false}},
    "c": {".write": true, ".validate": "newData.hasChildren()"}
  })js");
  // v already holds w, a child that $other refuses. The case that writes 3 to v/x still passes,
  // which shows that validation looks at the written node and the nodes above it but not at
  // untouched siblings.
  const JsonRuleTree tree(json(R"js({"v": {"x": 1, "w": 2}, "open": {"deep": {"z": 1}}})js"));
  const auto now = rules_now();
  EXPECT_TRUE(rules.can_read({"open", "deep", "z"}, tree, now));  // a grant is never taken back
  // No .read stands at the root, and the grant at open does not work upwards.
  EXPECT_FALSE(rules.can_read({}, tree, now));
  // mixed/$k carries only a .write rule, and a right to write does not include a right to read.
  EXPECT_FALSE(rules.can_read({"mixed", "a"}, tree, now));

  struct Case {
    // All changes of one case form a single request. The text is parsed as JSON, so a string value
    // needs its own quotes: "\"s\"" is a string, while "2" is a number.
    std::vector<std::pair<Path, const char*>> changes;  // value "-": deletion
    bool allowed;
  };
  const std::vector<Case> cases = {
      {{{{"open", "deep", "z"}, "2"}}, true},
      {{{{"mixed", "a"}, "1"}}, true},
      {{{{"mixed", "a"}, "\"s\""}}, false},
      {{{{"mixed"}, R"js({"a": 1})js"}}, false},  // granted only below the written node
      {{{{"v"}, R"js({"x": 2})js"}}, true},
      {{{{"v"}, R"js({"x": "s"})js"}}, false},
      {{{{"v"}, R"js({"x": 1, "y": 2})js"}}, false},
      {{{{"v", "x"}, "3"}}, true},  // validated at v as it will be
      {{{{"v", "y"}, "3"}}, false},
      {{{{"v", "x"}, R"js({"q": 1})js"}}, false},
      {{{{"v"}, "-"}}, true},  // a deletion is not validated
      {{{{"v", "x"}, "-"}}, false},  // but what it leaves behind is
      {{{{"c"}, R"js({"d": 5})js"}}, true},  // c's rule does not reach d
      {{{{"c"}, "5"}}, false},
      {{{{"v", "x"}, "4"}, {{"open", "a"}, "1"}}, true},
      {{{{"v", "x"}, "4"}, {{"mixed"}, "2"}}, false},  // one refused change refuses the request
      {{{{"elsewhere"}, "1"}}, false},
  };
  for (const auto& c : cases) {
    std::vector<Json> values;
    // The changes hold pointers into this vector. Without the reserve, a later push_back could
    // reallocate it and leave the earlier pointers dangling in the cases with two changes.
    values.reserve(c.changes.size());
    std::vector<Change> changes;
    std::string trace;
    for (const auto& [path, value] : c.changes) {
      trace += join_path(path) + "=" + value + " ";
      // A deletion also pushes a value, an unused null, so values grows by one for each change and
      // never beyond the reserved size.
      values.push_back(std::string(value) == "-" ? Json() : json(value));
      // A null pointer, not a JSON null, is what marks a deletion here.
      changes.push_back(Change{path, std::string(value) == "-" ? nullptr : &values.back()});
    }
    SCOPED_TRACE(trace);
    EXPECT_EQ(rules.can_write(changes, tree, now), c.allowed);
  }
}

// A rules file is refused as a whole by an exception, and the message must lead its author to the
// fault: several cases expect the path of the offending rule, such as rules/a/.reed, others the
// name or construct at fault.
TEST(DbRules, FaultsInARulesFileAreNamed) {
  struct Case {
    const char* text;
    // It is matched as a substring, so wording around it can change without breaking the test.
    const char* message;  // part of the error
  };
  const std::vector<Case> cases = {
      {R"js({"rules": )js", "not valid JSON"},
      {R"js({"rulez": {}})js", "one member \"rules\""},
      {R"js({"rules": {"a": {".reed": true}}})js", "rules/a/.reed: unknown rule"},
      {R"js({"rules": {"a": {".read": 1}}})js", "rules/a/.read: must be"},
      {R"js({"rules": {"a": {".read": "foo"}}})js", "unknown name foo"},
      {R"js({"rules": {"a": {".read": "$y == 'a'"}}})js", "unknown name $y"},
      {R"js({"rules": {"a": {".read": "newData.exists()"}}})js", "newData exists only"},
      {R"js({"rules": {"a": {".read": "data.vals()"}}})js", "unknown method vals"},
      {R"js({"rules": {"a": {".read": "data.exists"}}})js", "exists is a method"},
      {R"js({"rules": {"a": {".read": "data.child()"}}})js", "wrong number of arguments"},
      {R"js({"rules": {"a": {".read": "data.val().matches(/x/)"}}})js", "regular expressions"},
      {R"js({"rules": {"a": {".read": "'abc"}}})js", "unterminated string"},
      {R"js({"rules": {"a": {".read": "1 +"}}})js", "expected a value"},
      {R"js({"rules": {"a": {".read": "(1 == 1"}}})js", "expected \")\""},
      {R"js({"rules": {"a": {".read": "true true"}}})js", "unexpected"},
      {R"js({"rules": {"$a": {}, "$b": {}}})js", "a second wildcard"},
      {R"js({"rules": {"$a": {"$a": {}}}})js", "already bound"},
      {R"js({"rules": {"a.b": {}}})js", "rules/a.b"},
      {R"js({"rules": {"a": 1}})js", "must be an object"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      Rules::parse(c.text);
      // Reached only when parse returns, meaning that a faulty file was accepted. An exception of
      // another type is not caught below and fails the test too.
      ADD_FAILURE() << "parsed";
    } catch (const RulesError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  // Nesting is bounded, in expressions and in rule nodes.
  EXPECT_THROW(rules_with(R"js({".read": ")js" + std::string(100000, '(') + "\"}"), RulesError);
  // Builds 40 objects named a inside each other, closed correctly around an empty one. The text is
  // valid JSON and uses no unknown rule, so only the depth can be the reason for refusing it.
  std::string deep;
  for (int i = 0; i < 40; ++i) deep += R"js({"a": )js";
  deep += "{}" + std::string(40, '}');
  EXPECT_THROW(rules_with(deep), RulesError);
}

// --- the shipped rules -------------------------------------------------------------------------

const std::string kRecord = R"js({"name":"new","data_creation":"-8586237700854775808","rating":1,"creator_name":"c"})js";

// One request and the answer it must get. The path may end in "?shallow=true", which send() splits
// off.
struct Step {
  const char* method;
  std::string path;
  std::string body;
  int status;
};

// Runs requests through a RestService in this process, with the game's built-in rules over a fresh
// database for each test. A test's steps share that database, so what one step writes is what the
// next is judged against.
class DbGameRules : public ::testing::Test {
 protected:
  // store_ opens its file inside dir_, which works because dir_ is declared, and so constructed,
  // first. Destruction runs in reverse: the service goes before the store it uses, and the store
  // before its directory.
  DbGameRules() : store_(dir_.path() / "db.sqlite3") {
    RestSettings settings;
    // The settings want a shared_ptr, but the object behind Rules::game() is not this fixture's to
    // free. The empty deleter lets the pointer go away without deleting it.
    settings.rules = std::shared_ptr<const Rules>(&Rules::game(), [](const Rules*) {});
    rest_ = std::make_unique<RestService>(store_, settings);
    // What the administrator put there: one published machine, one banned device.
    const Json tree = json(R"js({"OpenBase126": {
        "Names": {"m1": {"name": "m1", "data_creation": "-8586237700854775808", "rating": 3,
                         "creator_name": "a"},
                  "old": {"name": "old"}},
        "Icos": {"m1": {"ico": "/9j/"}}, "Datas": {"m1": {"data": "AAEC"}},
        "Bans": {"dev1": true}}})js");
    // The empty path is the root, so this replaces the whole tree. Writing to the store directly
    // bypasses the rules, which is necessary: they refuse a write to Bans and a record with only a
    // name, like old.
    const Change all{{}, &tree};
    store_.write({&all, 1});
  }

  RestReply send(const Step& s) {
    // Without a question mark, find returns npos and substr keeps the whole path.
    const std::string path = s.path.substr(0, s.path.find('?'));
    RestRequest r;
    r.method = s.method;
    r.path = path;
    // Only this exact ending is understood. Any other query would be cut from the path above and
    // have no effect on the request.
    r.shallow = s.path.ends_with("?shallow=true");
    r.body = s.body;
    return rest_->handle(r);
  }

  // Sends the steps in order and checks each status. A step that expects 401 must also get the
  // exact error body and leave the whole tree as it was, so a partly applied write is caught as
  // well.
  void run(const std::vector<Step>& steps) {
    for (const auto& s : steps) {
      // The body is cut to 80 characters because some steps send several megabytes.
      SCOPED_TRACE(std::string(s.method) + " " + s.path + " " + s.body.substr(0, 80));
      const std::string before = store_.read({});
      const RestReply reply = send(s);
      EXPECT_EQ(reply.status, s.status) << reply.body;
      if (s.status == 401) {
        EXPECT_EQ(reply.body, R"js({"error":"Permission denied"})js");
        EXPECT_EQ(store_.read({}), before);
      }
    }
  }

  TempDir dir_;
  Store store_;
  std::unique_ptr<RestService> rest_;
};

// The order of the steps matters: a picture needs its record and a machine needs its picture, so
// new is published as Names, Icos, Datas. half never gets its Datas entry, which leaves it open to
// deletion, and deleting the absent entry still answers 200.
TEST_F(DbGameRules, EveryFlowOfTheGameIsAllowed) {
  run({
      // Listing, a page's pictures, a download.
      {"GET", "/OpenBase126/Names/.json", "", 200},
      {"GET", "/OpenBase126/Icos/m1/.json", "", 200},
      {"GET", "/OpenBase126/Datas/m1/.json", "", 200},
      // Ban check and name check.
      {"GET", "/OpenBase126/Bans/dev1/.json?shallow=true", "", 200},
      {"GET", "/OpenBase126/Bans/dev2/.json?shallow=true", "", 200},
      {"GET", "/OpenBase126/Names/new/.json?shallow=true", "", 200},
      // Publishing: record, picture, machine.
      {"PATCH", "/OpenBase126/Names/new/.json", kRecord, 200},
      {"PATCH", "/OpenBase126/Icos/new/.json", R"js({"ico":"/9j/4AAQ"})js", 200},
      {"PATCH", "/OpenBase126/Datas/new/.json", R"js({"data":"AAECAw=="})js", 200},
      // Votes, also on a machine published a moment ago, up and down.
      {"PATCH", "/OpenBase126/Names/.json", R"js({"m1/rating":4})js", 200},
      {"PATCH", "/OpenBase126/Names/.json", R"js({"new/rating":-1})js", 200},
      {"PATCH", "/OpenBase126/Names/.json", R"js({"old/rating":1})js", 200},  // a record without one
      // A publication whose machine write failed is rolled back, all three deletions answered.
      {"PATCH", "/OpenBase126/Names/half/.json", R"js({"name":"half","data_creation":"x","rating":1,"creator_name":""})js", 200},
      {"PATCH", "/OpenBase126/Icos/half/.json", R"js({"ico":"/9j/"})js", 200},
      {"DELETE", "/OpenBase126/Names/half/.json", "", 200},
      {"DELETE", "/OpenBase126/Icos/half/.json", "", 200},
      {"DELETE", "/OpenBase126/Datas/half/.json", "", 200},
  });
  // read() returns JSON text: the rating went from 3 to 4, a string comes back with its quotes,
  // and a path with nothing stored reads as null.
  EXPECT_EQ(store_.read({"OpenBase126", "Names", "m1", "rating"}), "4");
  EXPECT_EQ(store_.read({"OpenBase126", "Datas", "new", "data"}), "\"AAECAw==\"");
  EXPECT_EQ(store_.read({"OpenBase126", "Names", "half"}), "null");
  EXPECT_EQ(store_.read({"OpenBase126", "Icos", "half"}), "null");
}

TEST_F(DbGameRules, EveryForeignWriteIsRefused) {
  // Complete and correctly typed, with a name equal to its key, just like the records accepted for
  // new machines. Its refusal therefore comes from m1 existing already, not from its shape.
  const std::string record_m1 = R"js({"name":"m1","data_creation":"x","rating":1,"creator_name":"me"})js";
  // The three steps that expect 200 publish x and move the state on for the steps after them. The
  // oversized texts are one character over a round size: 257 is 256 + 1, 2097153 is 2 MiB + 1 and
  // 8388609 is 8 MiB + 1. Each is sent when the pieces it depends on are already present, so that
  // only the size can refuse it.
  run({
      // Overwriting or deleting another machine, piece by piece or whole.
      {"PATCH", "/OpenBase126/Names/m1/.json", record_m1, 401},
      {"PUT", "/OpenBase126/Names/m1/.json", record_m1, 401},
      {"PATCH", "/OpenBase126/Names/m1/.json", R"js({"creator_name":"me"})js", 401},
      {"PATCH", "/OpenBase126/Names/.json", R"js({"m1/rating":4,"m1/creator_name":"me"})js", 401},
      {"PATCH", "/OpenBase126/Icos/m1/.json", R"js({"ico":"/9j/"})js", 401},
      {"PATCH", "/OpenBase126/Datas/m1/.json", R"js({"data":"AAEC"})js", 401},
      {"DELETE", "/OpenBase126/Names/m1/.json", "", 401},
      {"DELETE", "/OpenBase126/Names/m1/rating/.json", "", 401},
      {"DELETE", "/OpenBase126/Icos/m1/.json", "", 401},
      {"DELETE", "/OpenBase126/Datas/m1/.json", "", 401},
      // Deleting or replacing the list, the tree, or writing outside the game's tree.
      {"DELETE", "/OpenBase126/Names/.json", "", 401},
      {"PUT", "/OpenBase126/Names/.json", "{}", 401},
      {"PATCH", "/OpenBase126/.json", R"js({"Names":null})js", 401},
      {"DELETE", "/.json", "", 401},
      {"PUT", "/elsewhere/.json", "1", 401},
      {"POST", "/OpenBase126/Names/.json", record_m1, 401},
      {"PUT", "/OpenBase126/Bans/dev2/.json", "true", 401},
      // Wrong types and sizes.
      {"PATCH", "/OpenBase126/Names/.json", R"js({"m1/rating":"ten"})js", 401},
      {"PATCH", "/OpenBase126/Names/.json", R"js({"m1/rating":1.5})js", 401},
      {"PATCH", "/OpenBase126/Names/.json", R"js({"m1/rating":4294967296})js", 401},
      {"PATCH", "/OpenBase126/Names/.json", R"js({"ghost/rating":1})js", 401},
      {"PATCH", "/OpenBase126/Names/x/.json", R"js({"name":"x","data_creation":"d","rating":1,"creator_name":"c","more":1})js", 401},
      {"PATCH", "/OpenBase126/Names/x/.json", R"js({"name":"x","data_creation":"d","creator_name":"c"})js", 401},
      {"PATCH", "/OpenBase126/Names/x/.json", R"js({"name":"y","data_creation":"d","rating":1,"creator_name":"c"})js", 401},
      {"PATCH", "/OpenBase126/Names/x/.json", R"js({"name":"x","data_creation":1,"rating":1,"creator_name":"c"})js", 401},
      {"PATCH", "/OpenBase126/Names/x/.json",
       R"js({"name":"x","data_creation":"d","rating":1,"creator_name":")js" + std::string(257, 'c') + "\"}", 401},
      // Pieces out of order: a picture without a record, a machine without a picture.
      {"PATCH", "/OpenBase126/Icos/x/.json", R"js({"ico":"/9j/"})js", 401},
      {"PATCH", "/OpenBase126/Names/x/.json", R"js({"name":"x","data_creation":"d","rating":1,"creator_name":"c"})js", 200},
      {"PATCH", "/OpenBase126/Datas/x/.json", R"js({"data":"AAEC"})js", 401},
      {"PATCH", "/OpenBase126/Icos/x/.json", R"js({"ico":")js" + std::string(2097153, 'A') + "\"}", 401},
      {"PATCH", "/OpenBase126/Icos/x/.json", R"js({"ico":"/9j/","more":1})js", 401},
      {"PATCH", "/OpenBase126/Icos/x/.json", R"js({"ico":7})js", 401},
      {"PATCH", "/OpenBase126/Icos/x/.json", R"js({"ico":"/9j/"})js", 200},
      {"PATCH", "/OpenBase126/Datas/x/.json", R"js({"data":")js" + std::string(8388609, 'A') + "\"}", 401},
      {"PATCH", "/OpenBase126/Datas/x/.json", R"js({"data":"AAEC"})js", 200},
      // Once whole, the new machine is as safe as the others.
      {"DELETE", "/OpenBase126/Names/x/.json", "", 401},
      // Reads the game never makes: the whole tree, all pictures, all machines, the ban list.
      {"GET", "/.json", "", 401},
      {"GET", "/OpenBase126/.json", "", 401},
      {"GET", "/OpenBase126/Icos/.json?shallow=true", "", 401},
      {"GET", "/OpenBase126/Datas/.json", "", 401},
      {"GET", "/OpenBase126/Bans/.json", "", 401},
  });
}

// Every thread tries the same names in the same order, so they compete for each one. They call
// send() and not run(), because run() compares the whole tree before and after a refusal, and
// other threads change it in between.
TEST_F(DbGameRules, OfPublishersRacingForOneNewNameExactlyOneGetsIt) {
  // The rules are checked inside the write's own transaction: no write slips in between.
  constexpr int kNames = 20;
  constexpr int kPublishers = 8;
  // Sized in full before the threads start. Each thread writes only its own column p, so no two
  // touch the same element and no lock is needed.
  std::vector<std::vector<int>> status(kNames, std::vector<int>(kPublishers));
  std::vector<std::thread> threads;
  for (int p = 0; p < kPublishers; ++p) {
    // p is captured by value because the loop goes on changing it while the thread runs; the rest
    // outlives the threads, which are joined below.
    threads.emplace_back([&, p] {
      for (int n = 0; n < kNames; ++n) {
        const std::string name = "race" + std::to_string(n);
        const std::string record = R"js({"name":")js" + name +
                                   R"js(","data_creation":"d","rating":1,"creator_name":"p)js" +
                                   std::to_string(p) + "\"}";
        // The expected status in the step is 0 because send() does not look at it; the real
        // answers are counted after the join.
        status[n][p] = send({"PATCH", "/OpenBase126/Names/" + name + "/.json", record, 0}).status;
      }
    });
  }
  for (auto& t : threads) t.join();
  for (int n = 0; n < kNames; ++n) {
    // With the line below this accounts for all 8 answers, one 200 and seven 401. A server error
    // or a busy database would break the count, not pass as a lost race.
    EXPECT_EQ(std::count(status[n].begin(), status[n].end(), 200), 1) << "race" << n;
    EXPECT_EQ(std::count(status[n].begin(), status[n].end(), 401), kPublishers - 1) << "race" << n;
  }
}

// Covers the path from the command line to the answer: the rules come from a file given with
// --rules and the requests go through a client to a running server, unlike in the fixture above.
TEST(DbRules, ServerAppliesTheRulesFileAndRefusesABadOne) {
  TempDir dir;
  // The shipped seed machines, imported as tools/db/start.sh does, are what the game then reads.
  ASSERT_EQ(run_db({"--data-dir", dir.path().string(), "import", GEARYARD_DB_SEED_DIR}).exit_code, 0);
  {
    // The inner scope ends this server before the same data directory is given to the second one
    // below.
    DbServer server(dir.path(), {"--rules", GEARYARD_DB_GAME_RULES});
    Client client(server);
    const auto listing = nlohmann::json::parse(client.get("/OpenBase126/Names/.json").body);
    // An empty listing would let the loop below pass without checking anything, so it stops the
    // test here.
    ASSERT_TRUE(listing.is_object() && !listing.empty());
    for (const auto& [name, record] : listing.items()) {
      std::string key;
      // Only spaces are escaped for the URL: "a b" becomes a%20b. The vote below sends the name in
      // a JSON body and so uses it unescaped.
      for (const char c : name) key += c == ' ' ? std::string("%20") : std::string(1, c);
      EXPECT_EQ(client.get("/OpenBase126/Icos/" + key + "/.json").status, 200) << name;
      EXPECT_EQ(client.get("/OpenBase126/Datas/" + key + "/.json").status, 200) << name;
      EXPECT_EQ(client.patch("/OpenBase126/Names/.json", "{\"" + name + "/rating\":2}").status, 200) << name;
      EXPECT_EQ(client.del("/OpenBase126/Datas/" + key + "/.json").status, 401) << name;
    }
    EXPECT_EQ(client.patch("/OpenBase126/Names/m/.json",
                           R"js({"name":"m","data_creation":"d","rating":1,"creator_name":"c"})js")
                  .status,
              200);
    EXPECT_EQ(client.get("/OpenBase126/Names/.json").status, 200);
    const auto refused = client.del("/OpenBase126/Names/.json");
    EXPECT_EQ(refused.status, 401);
    EXPECT_EQ(refused.body, R"js({"error":"Permission denied"})js");
  }
  gearyard::dbtest::TempDir other;
  // Lies in a directory of its own, apart from the database files in dir.
  const auto bad = other.path() / "rules.json";
  {
    std::FILE* f = std::fopen(bad.c_str(), "w");
    std::fputs(R"js({"rules": {".read": "dta.exists()"}})js", f);
    // Closing flushes the text to disk, which must happen before the other process reads the file.
    std::fclose(f);
  }
  // The database is the good one from above, so the misspelt name dta in the rules is what must
  // stop the start. Port 0 leaves the choice of a free port to the system.
  const auto result = run_db({"--data-dir", dir.path().string(), "--listen", "127.0.0.1:0",
                              "--rules", bad.string(), "serve"});
  EXPECT_NE(result.exit_code, 0);
  // The message must reach the program's output with both the rule's path and the unknown name,
  // since that is all an administrator gets to find the mistake.
  EXPECT_NE(result.out.find("rules/.read: unknown name dta"), std::string::npos) << result.out;
}

}  // namespace
