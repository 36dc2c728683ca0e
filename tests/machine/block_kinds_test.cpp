// Every block of the catalogue at the switch into play, one row each: what "NewParent" makes of
// it. A block placed on the root adds its share to the root body; a drive block goes under the root
// object with its base, and its moving parts leave the tree with bodies of their own, joined to the
// body below; force and lift blocks take the body they stand on. Two more rows put a block and a
// wheel on a hinge's drum: they join the drum's body, not the root's.
#include <set>
#include <nlohmann/json.hpp>

#include "car_fixture.h"
#include "machine/buoyancy.h"
#include "machine/conf_joint_rull.h"
#include "machine/fly_force.h"
#include "machine/fly_wheel.h"
#include "machine/force.h"
#include "machine/water_object.h"
#include "machine/water_screw.h"
#include "model/catalogue/menu_image.h"
#include "platform/physics/configurable_joint.h"
#include "platform/physics/hinge_joint.h"

using namespace gy;
using namespace gy::test;

namespace {

// A moving part after assembly: its name, its body's mass, the joint on it ("hinge" or "six-axis"),
// the object of the body it is joined to ("root", or the moving part before it) and whether the
// two collide.
struct Part {
  std::string name;
  float mass;
  std::string joint, to;
  bool collides = false;  // the joint lets the two bodies collide (a tyre on what it turns on)
};

struct Row {
  std::string key;
  float root_gain;          // mass added to the root body
  std::vector<Part> parts;  // the top-level moving parts, in scene order
  bool base_to_root = false;  // its "Cube" base goes under the root object (mechanisms)
  std::string on = "";        // "" on the root's top; "drum": on a hinge's drum
};

constexpr float kBlock = 0.01f;  // a block's share (newMass)

const std::vector<Row>& rows() {
  static const std::vector<Row> all = {
      // bodies, blades, weapons and lamps: their share only (the weapons' own parts are theirs)
      {"box", kBlock, {}}, {"plank", kBlock, {}}, {"metal_box", kBlock, {}}, {"wedge", kBlock, {}},
      {"half_box", kBlock, {}}, {"beam", kBlock, {}}, {"glass", kBlock, {}}, {"column", kBlock, {}},
      {"blade", kBlock, {}}, {"saw", kBlock, {}}, {"spike", kBlock, {}}, {"bomb", kBlock, {}}, {"drill", kBlock, {}},
      {"gun", kBlock, {}}, {"rocket_launcher", kBlock, {}}, {"flamethrower", kBlock, {}}, {"tesla", kBlock, {}},
      {"cannon", kBlock, {}}, {"rider", kBlock, {}}, {"lamp", kBlock, {}}, {"tail_lamp", kBlock, {}},
      // wheels: the tyre hinged to the body below, colliding with it, its mass `body_mass`
      {"wheel", kBlock, {{"owheel", 1, "hinge", "root", true}}},
      {"small_wheel", kBlock, {{"owheel", 0.5f, "hinge", "root", true}}},
      {"big_wheel", kBlock, {{"owheel", 1.5f, "hinge", "root", true}}},
      {"monster_wheel", kBlock, {{"owheel", 2.5f, "hinge", "root", true}}},
      // the steering wheel: the knuckle (`new_mass`) hinged to the root, the tyre to the knuckle
      {"rul_wheel", kBlock, {{"owheel", 1, "hinge", "root"}, {"owheel", 1, "hinge", "owheel", true}}},
      // propellers: a wheel's hub (0.3) carrying two vanes, each a wing adding 1 to it
      {"propeller", kBlock, {{"owheel", 2.3f, "hinge", "root", true}}},
      {"left_propeller", kBlock, {{"owheel", 2.3f, "hinge", "root", true}}},
      // six-axis mechanisms: a new body (1) plus `new_mass`, colliding with the body below; the
      // spring's plate does not
      {"hinge", kBlock, {{"owheel", 2, "six-axis", "root", true}}, true},
      {"piston", kBlock, {{"owheel", 2, "six-axis", "root", true}}, true},
      {"rotor", kBlock, {{"owheel", 2, "six-axis", "root", true}}, true},
      {"motor_wheel", kBlock, {{"owheel", 1.5f, "six-axis", "root", true}}},
      {"spring", kBlock, {{"owheel", 1, "six-axis", "root"}}},
      // the tipping hinge (0.1) and the turret's two parts (0.1 each, the second on the first)
      {"tipping_hinge", kBlock, {{"owheel", 0.1f, "hinge", "root"}}, true},
      {"turret", kBlock, {{"fx_body", 0.1f, "hinge", "root"}, {"fy_body", 0.1f, "hinge", "fx_body"}}, true},
      // force and lift: nothing leaves the tree; a wing's lift adds 1 to the body it lifts
      {"thruster", kBlock, {}}, {"jet", kBlock, {}}, {"wing", kBlock + 1, {}}, {"aileron", kBlock + 1, {}},
      {"fan", kBlock, {}}, {"float", kBlock, {}}, {"hull", kBlock, {}}, {"pontoon", kBlock, {}},
      {"water_screw", kBlock, {}},
      // on a moving part: the share goes to the drum (hinge 2 + 0.01); a wheel there is hinged to it
      {"box", 0, {{"owheel", 2 + kBlock, "six-axis", "root", true}}, true, "drum"},
      {"wheel", 0, {{"owheel", 2 + kBlock, "six-axis", "root", true}, {"owheel", 1, "hinge", "owheel", true}}, true, "drum"},
  };
  return all;
}

// What the block's own components took at assembly, where the kind has a body or a support to
// take: each must be the body it stands on (`under`, the root or the drum) and be assembled.
std::string took(SceneObject& block, SceneObject* under, SceneObject* root) {
  std::string out;
  auto expect = [&](bool ok, const char* what) {
    if (!ok) out += std::string(out.empty() ? "" : ", ") + what;
  };
  for (auto& c : block.components()) {
    if (auto* d = dynamic_cast<DriveBlockState*>(c.get())) {
      expect(d->game, "drive block assembled");
      expect(d->root_body.get() == under, "drive block's body");
      expect(d->real_parent.get() == under, "drive block's support");
      expect(block.parent() == root, "drive block under the root object");
    }
    if (auto* f = dynamic_cast<force*>(c.get())) {
      expect(f->real_parent.get() == under, "thruster's top-most ancestor");
      expect(f->turbina && f->turbina->parent() == under, "nozzle under it");
    }
    if (auto* w = dynamic_cast<fly_wheel*>(c.get())) {
      expect(w->game && w->body.get() == under, "fan's body");
    }
    if (auto* w = dynamic_cast<water_object*>(c.get())) {
      expect(w->root_body.get() == under, "float's body");
    }
    if (auto* b = dynamic_cast<Buoyancy*>(c.get())) {
      expect(b->body.get() == under, "hull's body");
    }
    if (auto* s = dynamic_cast<water_screw*>(c.get())) {
      expect(s->game && s->root_body.get() == under, "screw's body");
    }
  }
  for (fly_force* l : block.get_all_in_children<fly_force>()) expect(l->root_body.get() == under, "wing's body");
  return out;
}

}  // namespace

TEST(BlockKinds, EachKindAssemblesAsItsPartSays) {
  // One row for every block of the catalogue.
  std::set<std::string> covered;
  for (const Row& r : rows()) covered.insert(r.key);
  {
    CarFixture f;
    for (auto& t : f.scene.templates()) {
      if (t->get<menu_image>() && t->name.find("_prewiev") == std::string::npos) {
        EXPECT_TRUE(covered.count(t->name)) << t->name << " has no row";
      }
    }
  }
  for (const Row& row : rows()) {
    SCOPED_TRACE(row.key + (row.on.empty() ? "" : " on a " + row.on));
    CarFixture f;
    SceneObject* on = f.root;
    if (row.on == "drum") {
      SceneObject* hinge = f.place("hinge", f.root, {0, 1, 0});
      ASSERT_NE(hinge, nullptr);
      on = hinge->find("owheel");
    }
    SceneObject* block = f.place(row.key, on, {0, on == f.root ? 1.0f : 0.75f, 0});
    ASSERT_NE(block, nullptr);
    f.steps(60);  // some blocks look at the way they face a second after they are made
    RigidBody* root_body = f.root->get<RigidBody>();
    const float before = root_body->mass;
    f.play();
    EXPECT_NEAR(root_body->mass - before, row.root_gain + (row.on == "drum" ? kBlock : 0), 1e-4f) << "the root's gain";
    // The moving parts: top-level, with bodies of the masses their blocks give them, dynamic once
    // play runs, each joined to the body below it.
    std::vector<SceneObject*> tops;
    for (auto& r : f.scene.roots())
      if (r.get() != f.root && r->name != "ground" && !r->removal_pending()) tops.push_back(r.get());
    ASSERT_EQ(tops.size(), row.parts.size());
    for (size_t i = 0; i < tops.size(); ++i) {
      const Part& want = row.parts[i];
      SceneObject* p = tops[i];
      EXPECT_EQ(p->name, want.name);
      RigidBody* b = p->get<RigidBody>();
      ASSERT_NE(b, nullptr) << p->name;
      EXPECT_NEAR(b->mass, want.mass, 1e-4f) << p->name;
      EXPECT_FALSE(b->is_kinematic) << p->name;
      const Joint* j = want.joint == "hinge" ? static_cast<const Joint*>(p->get<HingeJoint>())
                                             : static_cast<const Joint*>(p->get<ConfigurableJoint>());
      ASSERT_NE(j, nullptr) << p->name << " has no " << want.joint << " joint";
      ASSERT_TRUE(j->connected_body) << p->name;
      EXPECT_EQ(j->connected_body.get(), want.to == "root" ? f.root : tops[i - 1]) << p->name << " joined to";
      EXPECT_EQ(j->enable_collision, want.collides) << p->name << " collides with it";
    }
    // A mechanism's base stays with the body below, under its object.
    bool base_at_root = false;
    for (auto& c : f.root->children()) base_at_root |= c->name == "Cube";
    EXPECT_EQ(base_at_root, row.base_to_root) << "the base under the root object";
    SceneObject* under = row.on == "drum" ? tops[0] : f.root;
    EXPECT_EQ(took(*block, under, f.root), "") << "what the block took at assembly";
  }
}
