/*
 * Fills plain lists of bodies and joints for three test layouts, and turns such a list into scene
 * objects with colliders, rigid bodies and joints. Joints name bodies by their index in the list,
 * so a body has to be pushed before its index is used, and reordering the list would tie the wrong
 * bodies together. build() creates the objects in that same order and adds the joints afterwards,
 * so an index means the same in the layout and in the vector returned. Body 0 of each layout is
 * massless ground with its top face at y = 0.
 */
#include "scenarios/physics_scenes.h"

#include <cmath>

#include "platform/physics/box_collider.h"
#include "platform/physics/configurable_joint.h"
#include "platform/physics/fixed_joint.h"
#include "platform/physics/hinge_joint.h"
#include "platform/physics/rigid_body.h"

namespace gy::scenarios {

PhysicsScene box_stack() {
  PhysicsScene s;
  s.bodies.push_back({Vec3(0, -50, 0), 0, {BoxPart{Vec3(0), identity_quat(), Vec3(500, 100, 500)}}});
  // As Bullet's benchmark lays it out: cubes of half size 1, each layer a little wider apart.
  const int size = 8;
  const float cube = 1.0f;
  float spacing = cube;
  Vec3 pos(0, cube * 2, 0);
  // Centres the first layer roughly on the origin: -8 * (2 + 1) * 0.5 = -12, so the cubes sit at
  // -12, -9 and so on up to 9.
  float offset = -size * (cube * 2 + spacing) * 0.5f;
  for (int k = 0; k < 47; ++k) {
    for (int j = 0; j < size; ++j) {
      pos.z = offset + float(j) * (cube * 2 + spacing);
      for (int i = 0; i < size; ++i) {
        pos.x = offset + float(i) * (cube * 2 + spacing);
        s.bodies.push_back({pos, 2, {BoxPart{Vec3(0), identity_quat(), Vec3(2 * cube)}}, 7});
      }
    }
    // The order counts here: the offset moves by the old spacing and the height by the new one.
    // After the first layer the offset goes from -12 to -12.35, the spacing from 1 to 1.01, and y
    // from 2 to 5.01.
    offset -= 0.05f * spacing * (size - 1);
    spacing *= 1.01f;
    pos.y += cube * 2 + spacing;
  }
  return s;
}

namespace {

BodyLayout five_boxes(Vec3 pos, float mass, bool wheel) {
  BodyLayout b{pos, mass, {}, 20};
  for (int i = 0; i < 5; ++i) {
    if (wheel) {
      // Five bars crossed at the centre approximate a round wheel about x. A bar looks the same
      // after half a turn, so steps of 36 degrees (0 to 144) spread the ten ends evenly.
      b.parts.push_back({Vec3(0), angle_axis(36.0f * float(i), {1, 0, 0}), {0.3f, 0.9f, 0.25f}});
    } else {
      // The offsets equal the slab width, so the five slabs touch edge to edge in a plus shape 2.7
      // across.
      static const Vec3 at[5] = {{0, 0, 0}, {0.9f, 0, 0}, {-0.9f, 0, 0}, {0, 0, 0.9f}, {0, 0, -0.9f}};
      b.parts.push_back({at[i], identity_quat(), {0.9f, 0.4f, 0.9f}});
    }
  }
  return b;
}

}  // namespace

PhysicsScene jointed_field() {
  PhysicsScene s;
  s.bodies.push_back({Vec3(0, -0.5f, 0), 0, {BoxPart{Vec3(0), identity_quat(), Vec3(400, 1, 400)}}});
  int previous = -1;
  for (int m = 0; m < 20; ++m) {
    const float z = float(m) * 4.0f;
    const int chassis = static_cast<int>(s.bodies.size());
    s.bodies.push_back(five_boxes({0, 1.4f, z}, 5, false));
    for (float x : {-1.7f, 1.7f}) {
      const int wheel = static_cast<int>(s.bodies.size());
      s.bodies.push_back(five_boxes({x, 0.5f, z}, 1, true));
      s.hinges.push_back({wheel, chassis, {1, 0, 0}, 120, 40});
      // This joint works alongside the hinge on the same pair: it leaves rotation about x free for
      // the motor, lets the wheel move 0.05 up or down against the spring, and locks the rest.
      SixAxisLayout sus{wheel, chassis};
      sus.angular[0] = Axis::Free;
      sus.linear[1] = Axis::Limited;
      sus.linear_limit = 0.05f;
      sus.spring = 800;
      sus.damper = 20;
      s.six_axis.push_back(sus);
    }
    SixAxisLayout train{chassis, previous};
    for (Axis& a : train.linear) a = Axis::Limited;
    for (Axis& a : train.angular) a = Axis::Free;
    // The first chassis has no predecessor and is joined to the world (-1). Its x and z are freed
    // below, so the wide limit of 50 acts on y alone; later ones stay within 0.6 of their place
    // behind the one before.
    train.linear_limit = previous >= 0 ? 0.6f : 50.0f;
    train.spring = 200;
    train.damper = 10;
    if (previous < 0) train.linear[0] = train.linear[2] = Axis::Free;
    s.six_axis.push_back(train);
    previous = chassis;
  }
  return s;
}

PhysicsScene jointed_plate(int blocks) {
  PhysicsScene s;
  s.bodies.push_back({Vec3(0, -0.5f, 0), 0, {BoxPart{Vec3(0), identity_quat(), Vec3(400, 1, 400)}}});
  // Rounding up gives a grid that holds every block, with the last row perhaps short: 10 blocks
  // give side 4 and rows of 4, 4 and 2.
  const int side = std::max(1, static_cast<int>(std::ceil(std::sqrt(double(blocks)))));
  std::vector<int> at(size_t(side) * size_t(side), -1);
  for (int n = 0; n < blocks; ++n) {
    const int x = n % side, z = n / side;
    at[size_t(z * side + x)] = static_cast<int>(s.bodies.size());
    s.bodies.push_back({Vec3(float(x) - side * 0.5f, 0.55f, float(z) - side * 0.5f), 1,
                        {BoxPart{Vec3(0), identity_quat(), Vec3(0.98f, 0.1f, 0.98f)}}, 7});
    // Ties go only to the left and previous-row neighbours, which already exist, so each pair is
    // joined once; 9 blocks get 12 joints.
    if (x > 0) s.fixed.push_back({at[size_t(z * side + x)], at[size_t(z * side + x - 1)]});
    if (z > 0) s.fixed.push_back({at[size_t(z * side + x)], at[size_t((z - 1) * side + x)]});
  }
  return s;
}

std::vector<SceneObject*> build(Scene& scene, const PhysicsScene& layout) {
  std::vector<SceneObject*> objects;
  for (const BodyLayout& b : layout.bodies) {
    SceneObject* o = scene.create(b.mass > 0 ? "body" : "ground");
    o->set_position(b.position);
    // A lone part that is shifted or turned still needs a child object, because the collider here
    // is given a size only.
    if (b.parts.size() == 1 && b.parts[0].position == Vec3(0) && b.parts[0].rotation == identity_quat()) {
      o->add<BoxCollider>()->size = b.parts[0].size;
    } else {
      for (const BoxPart& p : b.parts) {
        SceneObject* part = scene.create("box", o);
        part->set_local_position(p.position);
        part->set_local_rotation(p.rotation);
        part->add<BoxCollider>()->size = p.size;
      }
    }
    // Without a RigidBody the object stays a fixed collider, which is how mass 0 becomes scenery.
    if (b.mass > 0) {
      auto* rb = o->add<RigidBody>();
      rb->mass = b.mass;
      rb->max_angular_velocity = b.max_angular_velocity;
    }
    objects.push_back(o);
  }
  auto other = [&](int i) -> SceneObject* { return i >= 0 ? objects[size_t(i)] : nullptr; };
  for (const HingeLayout& h : layout.hinges) {
    auto* j = objects[size_t(h.a)]->add<HingeJoint>();
    j->connected_body = other(h.b);
    j->axis = h.axis;
    j->use_motor = h.motor_force > 0;
    j->motor = {h.motor_speed, h.motor_force};
  }
  auto motion = [](Axis a) {
    return a == Axis::Locked ? JointMotion::Locked : a == Axis::Limited ? JointMotion::Limited : JointMotion::Free;
  };
  for (const SixAxisLayout& s : layout.six_axis) {
    auto* j = objects[size_t(s.a)]->add<ConfigurableJoint>();
    j->connected_body = other(s.b);
    j->axis = {1, 0, 0};
    j->secondary_axis = {0, 1, 0};
    j->x_motion = motion(s.linear[0]);
    j->y_motion = motion(s.linear[1]);
    j->z_motion = motion(s.linear[2]);
    j->angular_x_motion = motion(s.angular[0]);
    j->angular_y_motion = motion(s.angular[1]);
    j->angular_z_motion = motion(s.angular[2]);
    j->linear_limit = {s.linear_limit, 0, 0};
    j->linear_limit_spring = {s.spring, s.damper};
  }
  for (const FixedLayout& f : layout.fixed) objects[size_t(f.a)]->add<FixedJoint>()->connected_body = other(f.b);
  return objects;
}

}  // namespace gy::scenarios
