// Effects that clean up after themselves and the world's surroundings: debris, remains, one-shot
// sounds, blood, merging meshes, the music, ambient sounds, the underwater view, the sun and the
// spinners.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "platform/audio/audio_source.h"
#include "platform/audio/synth.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/texture.h"
#include "platform/services/services.h"
#include "world/clean_up.h"
#include "world/effects.h"
#include "world/environment.h"
#include "world/mesh_merge.h"
#include "world/messages.h"
#include "world_fixture.h"

namespace gy::test {
namespace {

using Effects = WorldFixture;

TEST_F(Effects, DebrisIsThrownAndGoneAfterFiveSeconds) {
  SceneObject* parent = scene.create("house");
  SceneObject* d = make("plank", [&](SceneObject& o) {
    o.add<BoxCollider>();
    // Without gravity the speed given by the throw stays as it was, so it can still be compared
    // with 10 after 0.1 s.
    o.add<RigidBody>()->use_gravity = false;
    o.add<coll_destroy>();
  }, parent);
  EXPECT_EQ(d->parent(), nullptr) << "debris leaves its parent";
  seconds(0.1f);
  const Vec3 v = d->get<RigidBody>()->velocity();
  EXPECT_NEAR(v.y, 10, 0.5f);  // an impulse of 10 along forward + up on a body of mass 1
  EXPECT_NEAR(v.z, 10, 0.5f);
  // The checks close in on the five seconds from both sides: 0.1 + 4.8 = 4.9 s and the plank is
  // still there, 5.1 s and it is gone.
  seconds(4.8f);
  EXPECT_NE(scene.find("plank"), nullptr);
  seconds(0.2f);
  EXPECT_EQ(scene.find("plank"), nullptr);
}

TEST_F(Effects, RemainsSinkOrTurnToDust) {
  auto dust_template = std::make_shared<SceneObject>("dust_cloud");
  scene.add_template(dust_template);
  SceneObject* dust = dust_template.get();
  SceneObject* sinking = make("remains", [&](SceneObject& o) {
    o.add<RigidBody>();
    child(o, "body")->add<BoxCollider>();
    // With a timer of 2 the remains lie still until 2 s, then lose their collider and sink, and
    // are gone by 3.1 s. The checks at 1.9, 2.5 and 3.1 s fall into these three stages.
    o.add<time_destrucor>()->timer = 2;
  });
  make("ground", [&](SceneObject& o) {
    // The box is 2 high around y = -1.5, so its top is at -0.5 and holds up the remains that start
    // at 0 until their collider goes.
    o.set_position({0, -1.5f, 0});
    o.add<BoxCollider>()->size = {20, 2, 20};
  });
  make("ash", [&](SceneObject& o) {
    o.set_position({5, 0.3f, 0});
    auto* t = o.add<time_destrucor>();
    // This flag chooses the other ending: when the timer runs out the object is replaced at once
    // by a copy of `dust`, without sinking.
    t->molnia = true;
    t->timer = 1;
    t->dust = dust;
  });
  seconds(1.9f);
  EXPECT_GT(sinking->position().y, -0.1f) << "lying on the ground";
  SceneObject* cloud = nullptr;
  for (const auto& r : scene.roots())
    if (r->name == "dust_cloud") cloud = r.get();
  ASSERT_NE(cloud, nullptr) << "lightning remains leave a dust cloud";
  // The ash has no body and stays at y = 0.3, so the cloud at 1.8 appears 1.5 above it.
  EXPECT_NEAR(glm::length(cloud->position() - Vec3(5, 1.8f, 0)), 0, 1e-4);
  EXPECT_EQ(scene.find("ash"), nullptr);
  seconds(0.6f);
  EXPECT_LT(sinking->position().y, -0.3f) << "without its collider it falls through the ground";
  seconds(0.6f);
  EXPECT_EQ(scene.find("remains"), nullptr);
}

TEST_F(Effects, AOneShotSoundGoesWhenItsClipEnds) {
  // The clip lasts 2.5 s, and the checks at 2.4 and 2.6 s stand on either side of its end.
  audio.add_clip("bang", synth::tone(300, 2.5f, 0.2f));
  make("bang", [&](SceneObject& o) {
    o.add<AudioSource>()->clip_name = "bang";
    o.add<sound_destroyer>();
  });
  seconds(2.4f);
  EXPECT_NE(scene.find("bang"), nullptr);
  seconds(0.2f);
  EXPECT_EQ(scene.find("bang"), nullptr);
}

TEST_F(Effects, BloodShowsEachStageOnceAndKeepsTheLast) {
  SceneObject* wall = make("wall", [&](SceneObject& o) {
    o.add<MeshFilter>()->primitive = "box";
    o.add<MeshRenderer>();
    o.add<blooder>()->tex = {"blood_1", "blood_2", "blood_3"};
  });
  auto* r = wall->get<MeshRenderer>();
  // Four messages for three textures: the fourth must keep the last stage and neither run past the
  // list nor start again.
  for (const char* stage : {"blood_1", "blood_2", "blood_3", "blood_3"}) {
    wall->send(msg::Blood);
    // Checked first because a missing texture would make the comparison below one of null with
    // null, which could pass without any blood shown.
    ASSERT_NE(builtin_texture(stage), nullptr) << stage;
    EXPECT_EQ(r->shared_material()->main_texture, builtin_texture(stage)) << stage;
  }
}

TEST_F(Effects, MergingAtStartMakesOneMeshOfTheSubtree) {
  SceneObject* fence = make("fence", [&](SceneObject& o) {
    // The fence's own filter has no mesh yet; it receives the merged one, while the posts that
    // supplied it are switched off.
    o.add<MeshFilter>();
    o.add<MeshRenderer>();
    o.add<combi>();
    for (int i = 0; i < 4; ++i) {
      SceneObject* post = child(o, "post", {i * 2.0f, 0.5f, 0});
      post->add<MeshFilter>()->primitive = "box";
      post->add<MeshRenderer>();
    }
  });
  // Taken before the frame that merges, as the measure for the merged mesh, which must hold
  // exactly four times as many vertices.
  const size_t one = fence->child(0)->get<MeshFilter>()->mesh()->vertex_count();
  frame();
  EXPECT_TRUE(fence->active_self());
  for (const auto& c : fence->children()) EXPECT_FALSE(c->active_self());
  const Mesh& m = *fence->get<MeshFilter>()->mesh();
  EXPECT_EQ(m.vertex_count(), 4 * one);
  // The last post stands at x = 3 * 2 = 6 and is 1 wide, so its far side is at 6.5. Had the merge
  // dropped the posts' positions, the bound would be 0.5.
  EXPECT_NEAR(m.bounds().max.x, 6.5f, 1e-4) << "the posts stand where they stood";
}

TEST_F(Effects, MergingByMaterialSkipsMeshesWithTwoMaterials) {
  SceneObject* yard = make("yard", [&](SceneObject& o) {
    for (int i = 0; i < 3; ++i) {
      SceneObject* c = child(o, "crate", {i * 2.0f, 0, 0});
      c->add<MeshFilter>()->primitive = "box";
      c->add<MeshRenderer>();
    }
  });
  auto wood = std::make_shared<Material>(), metal = std::make_shared<Material>();
  wood->name = "wood";
  metal->name = "metal";
  yard->child(0)->get<MeshRenderer>()->set_material(wood);
  yard->child(1)->get<MeshRenderer>()->set_material(wood);
  // This crate also uses wood, but together with metal, so it must not be drawn into the wood
  // group. The result 2 counts just the first two crates.
  yard->child(2)->get<MeshRenderer>()->set_materials({metal, wood});
  EXPECT_EQ(yard->add<CombineChildren>()->combine(), 2);
  // Here the merged sources have their renderers turned off, where the merge at start deactivates
  // whole objects.
  EXPECT_FALSE(yard->child(0)->get<MeshRenderer>()->enabled);
  EXPECT_TRUE(yard->child(2)->get<MeshRenderer>()->enabled) << "two materials: left as it was";
  SceneObject* merged = yard->find("Combined mesh");
  ASSERT_NE(merged, nullptr);
  EXPECT_EQ(merged->get<MeshRenderer>()->shared_material(), wood);
}

TEST(Curve, RunsFromTheFirstPointToTheLast) {
  const std::vector<Vec3> pts = {{0, 0, 0}, {1, 2, 0}, {3, 2, 0}, {4, 0, 0}};
  const auto s = smooth_curve(pts, 10);
  // Ten samples for each of the four points make 40.
  ASSERT_EQ(s.size(), 40u);
  EXPECT_EQ(s.front(), pts.front());
  EXPECT_NEAR(glm::length(s.back() - pts.back()), 0, 1e-5);
  // A cubic Bezier curve through these control points is (0 + 3 * 2 + 3 * 2 + 0) / 8 = 1.5 high in
  // the middle: the inner points at height 2 pull the curve up without lying on it.
  EXPECT_NEAR(s[20].y, 1.5f, 0.1f);  // near the middle of a symmetric arch
}

TEST_F(Effects, TheMusicFadesInOverNineteenSeconds) {
  // The clip is 30 s long, so it outlasts the 24 s of the test.
  audio.add_clip("tune", synth::tone(220, 30, 0.1f));
  auto* src = make("music", [&](SceneObject& o) {
                auto* a = o.add<AudioSource>();
                a->clip_name = "tune";
                a->volume = 0;
                a->play_on_awake = true;
                o.add<music>();
              })->get<AudioSource>();
  // The volume begins at 0.05 and gains 0.05 a second: 0.05 + 9 * 0.05 = 0.5 after nine steps and
  // 1 after nineteen, where it stays.
  EXPECT_NEAR(src->volume, 0.05f, 1e-5);
  // The extra 0.02 s carries the time just past the ninth step. The volume moves in whole steps,
  // as a smooth rise would already be at 0.501, outside the tolerance.
  seconds(9.02f);
  EXPECT_NEAR(src->volume, 0.5f, 1e-5);
  seconds(10);
  EXPECT_NEAR(src->volume, 1.0f, 1e-5);
  seconds(5);
  EXPECT_NEAR(src->volume, 1.0f, 1e-5);
}

TEST_F(Effects, AnAmbientSoundDropsItsSoundComponentsAndStays) {
  audio.add_clip("bird", synth::tone(900, 0.3f, 0.1f));
  SceneObject* o = make("bush", [&](SceneObject& b) {
    b.add<AudioSource>();
    b.add<sounds>()->clips = {"bird"};
  });
  EXPECT_TRUE(o->get<AudioSource>()->is_playing());
  // The 0.3 s clip is long over by now. The source and the `sounds` component must be gone, but
  // the bush itself is part of the scenery and has to remain.
  seconds(2.1f);
  EXPECT_NE(scene.find("bush"), nullptr);
  EXPECT_EQ(o->get<AudioSource>(), nullptr);
  EXPECT_EQ(o->get<sounds>(), nullptr);
}

TEST_F(Effects, BelowTheWaterTheFogAndSkyChangeAndTheSurfaceTurnsOver) {
  SceneObject* water = scene.create("water");
  water->tag = tag::Water;
  water->set_position({0, -1, 0});
  RenderSettings& rs = renderer.settings();
  // The fog is remembered before the camera exists, so the rows above water can be compared with
  // the untouched values.
  const Color fog = rs.fog_color;
  const float density = rs.fog_density;
  SceneObject* cam = make("camera", [&](SceneObject& o) { o.add<under_water>()->underwater_color = {0.1f, 0.3f, 0.4f, 1}; });
  struct Row { float y; bool below; };
  // One camera goes through the rows in order, so each surfacing must undo the dive before it. The
  // water lies at y = -1: exactly at its level counts as above, and 0.01 lower as below.
  for (Row row : {Row{5, false}, Row{-3, true}, Row{-1, false}, Row{-1.01f, true}, Row{0, false}}) {
    SCOPED_TRACE(row.y);
    cam->set_position({0, row.y, 0});
    frame();
    if (row.below) {
      EXPECT_EQ(rs.fog_color, Color(0.22f, 0.65f, 0.77f, 0.5f));
      EXPECT_FLOAT_EQ(rs.fog_density, 0.03f);
      EXPECT_NEAR(water->euler_angles_world().z, 180, 1e-3);
      EXPECT_EQ(rs.sky->get_tint_color(), Color(0.1f, 0.3f, 0.4f, 1));
    } else {
      EXPECT_EQ(rs.fog_color, fog);
      EXPECT_FLOAT_EQ(rs.fog_density, density);
      EXPECT_NEAR(glm::length(water->euler_angles_world()), 0, 1e-3);
      EXPECT_EQ(rs.sky->get_tint_color(), Color(0.5f, 0.5f, 0.5f, 0.5f));
    }
  }
  // Night darkens the fog while the camera is above water: it stays dark, and comes back dark
  // after a dive (the day's fog was written back every frame: a pale horizon over a night world).
  const Color night(0.05f, 0.07f, 0.15f, 1);
  // The last row left the camera above water, so the new colour arrives while nothing is
  // overridden. The dive that follows must keep this colour for the return, not the one from the
  // start.
  rs.fog_color = night;
  frame();
  EXPECT_EQ(rs.fog_color, night);
  cam->set_position({0, -3, 0});
  frame();
  EXPECT_EQ(rs.fog_color, Color(0.22f, 0.65f, 0.77f, 0.5f));
  cam->set_position({0, 2, 0});
  frame();
  EXPECT_EQ(rs.fog_color, night);
}

TEST(ClockSun, HeadingFollowsTheTimeOfDay) {
  struct Row { int h, m; float heading; };
  // The rows fit 30 degrees for each whole hour away from noon plus half a degree a minute: 13:45
  // gives 30 + 22.5 = 52.5, and 6:00 and 18:00 both give 180. Midnight is 12 * 30 = 360 and is not
  // wrapped to 0.
  for (Row r : {Row{12, 30, 15}, Row{0, 0, 360}, Row{13, 45, 52.5f}, Row{12, 0, 0}, Row{6, 0, 180}, Row{18, 0, 180}}) {
    const Vec3 a = clock_light::angles_at(r.h, r.m);
    EXPECT_FLOAT_EQ(a.y, r.heading) << r.h << ":" << r.m;
    EXPECT_FLOAT_EQ(a.x, 19);
    EXPECT_FLOAT_EQ(a.z, 0);
  }
}

TEST_F(Effects, TheSunTakesItsAnglesFromTheLocalClock) {
  Services::Options so;
  // The process id in the name keeps test runs going on at the same time out of each other's
  // directory.
  so.data_dir = std::filesystem::temp_directory_path() / ("gy-sun-" + std::to_string(::getpid()));
  so.in_memory_settings = true;
  Services services(so);
  scene.set_services(&services);
  // Travel to 13:45 local time today.
  const auto now = services.now();
  // Adding the zone's offset to the seconds since the epoch makes whole days begin at local
  // midnight, which the remainder below relies on.
  const long long local = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count() +
                          Services::utc_offset_seconds(now);
  // The second remainder keeps the result between 0 and 86399 even if the first is negative.
  const long long into_day = ((local % 86400) + 86400) % 86400;
  // The shift may go either way: 13:45 is second 49500 of the day, so from 10:00 (36000) the clock
  // moves 13500 s ahead, and from 20:00 (72000) it moves 22500 s back.
  services.shift_clock(std::chrono::seconds(13 * 3600 + 45 * 60 - into_day));
  SceneObject* sun = make("sun", [&](SceneObject& o) { o.add<clock_light>(); });
  frame();
  EXPECT_NEAR(sun->euler_angles_world().y, 52.5f, 0.6f);  // within the minute the frame fell in
  EXPECT_NEAR(sun->euler_angles_world().x, 19, 1e-3);
  // The scene belongs to the fixture and outlives the local `services`, so it has to let go of the
  // pointer before the test ends.
  scene.set_services(nullptr);
  std::filesystem::remove_all(so.data_dir);
}

TEST_F(Effects, ASpinnerTurnsAQuarterTurnASecond) {
  SceneObject* s = make("windmill", [&](SceneObject& o) {
    // This turn takes the object's up from +y to -x and leaves its forward along z.
    o.set_euler({0, 0, 90});  // lying on its side: its own vertical is the world's x
    o.add<rotator>()->speed = {0, 90, 0};
  });
  const Vec3 fwd = s->forward();
  seconds(1);
  EXPECT_NEAR(glm::dot(s->forward(), fwd), 0, 0.03f) << "a quarter turn";
  // A spin about its own vertical leaves up at (-1, 0, 0). A spin about the world's vertical would
  // also turn forward by a quarter, but would carry up away from there, so this check tells the
  // two apart.
  EXPECT_NEAR(glm::length(s->up() - Vec3(-1, 0, 0)), 0, 1e-3) << "about its own vertical";
}

}  // namespace
}  // namespace gy::test
