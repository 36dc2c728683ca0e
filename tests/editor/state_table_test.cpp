// The editor's state table: its rules, and that it names only known states and operations the
// editor answers (every editor test also fails when the editor moves outside the table).
#include <gtest/gtest.h>

#include <algorithm>

#include "editor/editor_state.h"
#include "editor_fixture.h"

using namespace gy;
using namespace gy::test;
namespace es = gy::editor_state;

// Checks the transition table in two ways: a list of sample moves is put to accepts and allows,
// then each row is compared with the known states and a running editor. accepts takes an operation
// and the present state, while allows also takes the state to be reached, so an operation can be
// accepted and still not permit a given move.
TEST(EditorStates, AcceptsAndAllowsFollowTheRows) {
  struct Case {
    std::string_view operation, from, to;
    bool accepted, allowed;
  };
  // ToggleRemoval shows the difference: in Building it is accepted, and it may lead to Removing,
  // but Building to Building is refused.
  const Case cases[] = {
      {msg::OpenMenu, es::Building, es::Menu, true, true},
      {msg::OpenMenu, es::Removing, es::Menu, false, false},
      {msg::ToggleRemoval, es::Building, es::Removing, true, true},
      {msg::ToggleRemoval, es::Removing, es::Building, true, true},
      {msg::ToggleRemoval, es::Building, es::Building, true, false},
      {msg::RemoveAll, es::Play, es::Removing, true, true},  // any state
      {msg::OpenLoadList, es::Menu, es::NoMachineNotice, true, true},
      {msg::OpenShop, es::NoMoney, es::Shop, true, true},
      {msg::RecentreCamera, es::CameraTarget, es::Painting, true, true},
      {msg::RecentreCamera, es::Menu, es::CameraTarget, false, false},
      {msg::Fire, es::Play, es::Play, true, false},  // not a transition: acts anywhere, moves nowhere
  };
  for (const Case& c : cases) {
    EXPECT_EQ(es::accepts(c.operation, c.from), c.accepted) << c.operation << " in " << c.from;
    EXPECT_EQ(es::allows(c.operation, c.from, c.to), c.allowed) << c.operation << " " << c.from << " -> " << c.to;
  }
}

TEST(EditorStates, RowsNameKnownStatesAndAnsweredOperations) {
  EditorFixture f("states");
  f.build();
  // An empty name passes as an unfilled slot; any other must stand in kAll exactly once, so a
  // state listed twice fails as well.
  auto known = [](std::string_view s) { return s.empty() || std::ranges::count(es::kAll, s) == 1; };
  for (const es::Transition& t : es::kTransitions) {
    for (std::string_view s : t.from) EXPECT_TRUE(known(s)) << t.operation << " from \"" << s << "\"";
    for (std::string_view s : t.to) EXPECT_TRUE(known(s)) << t.operation << " to \"" << s << "\"";
    // Needed because known lets empty names through: a row without a first target would otherwise
    // pass.
    EXPECT_FALSE(t.to[0].empty()) << t.operation << " leads nowhere";
    // These two skip only the search for a handler; their state names have been checked above.
    if (t.operation == es::FirstStart || t.operation == es::LoadEnded) continue;
    const bool answered = std::ranges::any_of(f.cam->components(), [&](const auto& c) { return c->handles(t.operation); });
    EXPECT_TRUE(answered) << "no part of the editor answers " << t.operation;
  }
}
