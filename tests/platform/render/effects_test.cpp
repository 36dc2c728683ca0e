#include <gtest/gtest.h>

#include "platform/render/animation.h"
#include "platform/render/animator.h"
#include "platform/render/particle_system.h"
#include "platform/core/scene.h"

namespace {

using gy::Vec3;

struct RenderEffects : ::testing::Test {
  gy::Scene scene;
  gy::ParticleSystem* emitter(float rate, bool play = false) {
    gy::SceneObject* o = scene.create("fx");
    auto* ps = o->add<gy::ParticleSystem>();
    ps->stop();
    ps->rate_over_time = rate;
    ps->start_lifetime = 1.0f;
    ps->start_speed = 2;
    if (play) ps->play();
    return ps;
  }
};

}  // namespace

TEST_F(RenderEffects, ParticleBurstsRatesAndLifetimes) {
  auto* ps = emitter(0);
  ps->max_particles = 30;
  ps->emit(20);
  EXPECT_EQ(ps->particle_count(), 20u);
  ps->emit(20);  // capped
  EXPECT_EQ(ps->particle_count(), 30u);
  EXPECT_FALSE(ps->is_playing());
  // Every particle lives its lifetime and moves at its start speed in the cone around forward.
  ps->simulate(0.5f);
  EXPECT_EQ(ps->particle_count(), 30u);
  for (const gy::Particle& p : ps->particles()) {
    EXPECT_NEAR(glm::length(p.velocity), 2, 1e-4f);
    EXPECT_GT(p.velocity.z, 0);
  }
  ps->simulate(0.51f);
  EXPECT_EQ(ps->particle_count(), 0u);
  EXPECT_FALSE(ps->is_alive());

  // 10 a second for 1 s, in frames.
  auto* steady = emitter(10, true);
  steady->start_lifetime = 5;
  for (int i = 0; i < 60; ++i) steady->simulate(1.0f / 60);
  EXPECT_NEAR(static_cast<int>(steady->particle_count()), 10, 1);
  // stop() ends emission; what is out lives on.
  steady->stop();
  steady->simulate(1);
  EXPECT_NEAR(static_cast<int>(steady->particle_count()), 10, 1);
  EXPECT_TRUE(steady->is_alive());
  steady->clear();
  EXPECT_EQ(steady->particle_count(), 0u);

  // Rate over distance: 2 a unit while the emitter moves 5 units.
  auto* trail = emitter(0, true);
  trail->rate_over_distance = 2;
  trail->start_lifetime = 10;
  for (int i = 0; i <= 10; ++i) {
    trail->object()->set_position({0.5f * i, 0, 0});
    trail->simulate(0.01f);
  }
  EXPECT_EQ(trail->particle_count(), 10u);

  // Gravity and velocity over lifetime bend the flight; a non-looping play ends after its duration.
  auto* shot = emitter(100, true);
  shot->looping = false;
  shot->duration = 0.2f;
  shot->gravity = 1;
  shot->velocity_over_lifetime = {3, 0, 0};
  shot->shape_angle = 0;
  for (int i = 0; i < 30; ++i) shot->simulate(0.01f);
  EXPECT_FALSE(shot->is_playing());
  EXPECT_NEAR(static_cast<int>(shot->particle_count()), 20, 1);
  const gy::Particle& first = shot->particles().front();
  EXPECT_LT(first.velocity.y, 0);      // falling
  EXPECT_GT(first.position.x, 0.5f);  // pushed along x
}

TEST_F(RenderEffects, ParticleSystemsPlayOnCreationAndCopiesShareTheMaterial) {
  auto templ = std::make_shared<gy::SceneObject>("smoke");
  templ->add<gy::ParticleSystem>()->rate_over_time = 60;
  gy::SceneObject* a = scene.spawn(*templ);
  gy::SceneObject* b = scene.spawn(*templ);
  auto* pa = a->get<gy::ParticleSystem>();
  EXPECT_TRUE(pa->is_playing());
  EXPECT_TRUE(pa->material()->is_additive());
  EXPECT_EQ(pa->material(), b->get<gy::ParticleSystem>()->material());
  scene.run_frames(30, 1.0f / 60);
  EXPECT_NEAR(static_cast<int>(pa->particle_count()), 30, 2);
}

TEST(RenderAnimation, ClipTextsParseOrSayWhy) {
  const auto ok = gy::parse_clip("bob loop length=3: . pos 0 0 0 0, 1 0 2 0; lid rot 0 0 0 0, 0.5 -90 0 0");
  ASSERT_TRUE(ok.clip) << ok.error;
  EXPECT_EQ(ok.clip->name, "bob");
  EXPECT_TRUE(ok.clip->loop);
  EXPECT_FLOAT_EQ(ok.clip->length, 3);
  ASSERT_EQ(ok.clip->tracks.size(), 2u);
  EXPECT_EQ(ok.clip->tracks[0].sample_vector(0.5f), Vec3(0, 1, 0));
  EXPECT_LT(gy::angle_between(ok.clip->tracks[1].sample_rotation(0.25f), gy::euler(-45, 0, 0)), 0.01f);
  const auto spaced = gy::parse_clip(R"("run fast" loop: . pos 0 0 0 0)");
  ASSERT_TRUE(spaced.clip) << spaced.error;
  EXPECT_EQ(spaced.clip->name, "run fast");
  EXPECT_TRUE(spaced.clip->loop);

  const char* bad[] = {
      "no colon here",                 // no tracks part
      ": . pos 0 0 0 0",               // no name
      "x fast: . pos 0 0 0 0",         // unknown option
      "x: . wobble 0 0 0 0",           // unknown property
      "x: . pos 0 0 0",                // a key short of a value
      "x: . pos -1 0 0 0",             // negative time
      "x: . pos 0 0 0 nan",            // not a number
      "x:",                            // no keys
      "\"run fast: . pos 0 0 0 0",      // a quoted name without its closing quote
      "\"\" loop: . pos 0 0 0 0",       // an empty quoted name
  };
  for (const char* text : bad) {
    const auto r = gy::parse_clip(text);
    EXPECT_FALSE(r.clip) << text;
    EXPECT_FALSE(r.error.empty()) << text;
  }
}

TEST_F(RenderEffects, CrossFadeReachesTheTargetClip) {
  gy::SceneObject* door = scene.create("door");
  gy::SceneObject* lid = scene.create("lid", door);
  auto* anim = door->add<gy::Animation>();
  anim->clip_texts = {"idle loop: . pos 0 0 0 0, 2 0 0 0", "open: . pos 0 0 0 10, 1 0 0 10; lid rot 0 0 90 0, 1 0 90 0"};
  ASSERT_EQ(anim->clip_count(), 2u);
  ASSERT_TRUE(anim->play("idle"));
  EXPECT_FALSE(anim->play("missing"));
  EXPECT_TRUE(anim->is_playing("idle"));

  ASSERT_TRUE(anim->cross_fade("open", 0.5f));
  anim->advance(0.25f);  // half way: both weigh in
  EXPECT_NEAR(anim->weight("open"), 0.5f, 1e-4f);
  EXPECT_NEAR(anim->weight("idle"), 0.5f, 1e-4f);
  EXPECT_NEAR(door->local_position().z, 5, 1e-3f);
  anim->advance(0.3f);
  EXPECT_EQ(anim->current_clip(), "open");
  EXPECT_NEAR(anim->weight("open"), 1, 1e-5f);
  EXPECT_EQ(anim->weight("idle"), 0);
  EXPECT_FALSE(anim->is_playing("idle"));
  EXPECT_NEAR(door->local_position().z, 10, 1e-4f);
  EXPECT_LT(gy::angle_between(lid->local_rotation(), gy::euler(0, 90, 0)), 0.01f);
  // A clip that does not loop holds its last key and stops.
  anim->advance(1);
  EXPECT_FALSE(anim->is_playing());
  EXPECT_NEAR(door->local_position().z, 10, 1e-4f);
  // Faded (or cut) to again once it has ended, it plays once more from its start: an archer's
  // shot clip faded to after each arrow gives one arrow per shot, not one per frame.
  for (float fade : {0.2f, 0.0f}) {
    ASSERT_TRUE(anim->cross_fade("open", fade));
    EXPECT_TRUE(anim->is_playing("open")) << fade;
    EXPECT_NEAR(anim->time("open"), 0, 1e-5f) << fade;
    anim->advance(0.5f);
    EXPECT_NEAR(anim->time("open"), 0.5f, 1e-4f) << fade;
    EXPECT_TRUE(anim->is_playing("open")) << fade;
    anim->advance(1);
    EXPECT_FALSE(anim->is_playing()) << fade;
  }
}

TEST_F(RenderEffects, AnimatorTransitionsOnTriggersAndBools) {
  gy::SceneObject* gob = scene.create("goblin");
  auto* anim = gob->add<gy::Animation>();
  anim->clip_texts = {"stand loop: . pos 0 0 0 0, 1 0 0 0", "run loop: . pos 0 0 0 0, 1 0 0 1",
                      "hit: . rot 0 0 0 0, 0.3 30 0 0", "die: . rot 0 0 0 0, 1 0 0 90"};
  auto* ator = gob->add<gy::Animator>();
  ator->state_texts = {"stand", "run", "attack=hit", "dead=die"};
  ator->transition_texts = {"stand -> run : moving", "run -> stand : !moving : 0.2", "* -> attack : trigger hit",
                            "attack -> stand : moving = false", "* -> dead : trigger kill : 0"};
  scene.run_frames(1);  // the fields were set after creation: the first tick enters the default state
  EXPECT_EQ(ator->state(), "stand");
  EXPECT_TRUE(anim->is_playing("stand"));

  ator->set_bool("moving", true);
  scene.run_frames(1);
  EXPECT_EQ(ator->state(), "run");
  ator->set_trigger("hit");
  scene.run_frames(1);
  EXPECT_EQ(ator->state(), "attack");
  EXPECT_FALSE(ator->is_trigger_set("hit"));  // used up by the transition
  EXPECT_EQ(anim->current_clip(), "hit");
  scene.run_frames(1);
  EXPECT_EQ(ator->state(), "attack");  // still moving: no way back yet
  ator->set_bool("moving", false);
  scene.run_frames(1);
  EXPECT_EQ(ator->state(), "stand");
  // A trigger with no transition from here stays set until one can use it.
  ator->set_trigger("kill");
  ator->set_trigger("kill");
  scene.run_frames(1);
  EXPECT_EQ(ator->state(), "dead");
  EXPECT_TRUE(anim->is_playing("die"));

  std::string err;
  for (const char* bad : {"a -> b", "a b : x", "a -> * : x", "a -> b : x = maybe", "a -> b : x : -1", "a -> b : : 1"})
    EXPECT_FALSE(gy::parse_transition(bad, &err)) << bad;
  EXPECT_FALSE(err.empty());
}
