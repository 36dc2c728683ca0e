/*
 * Looks up the main camera at each payment; without one the amount is dropped.
 */
#include "world/rewards.h"

#include "editor/messages.h"
#include "model/catalogue/scene_names.h"
#include "platform/core/scene.h"

namespace gy {

void pay_reward(Scene& scene, int amount) {
  if (SceneObject* cam = scene.find_with_tag(tag::MainCamera)) cam->send(msg::AddMoney, amount);
}

}  // namespace gy
