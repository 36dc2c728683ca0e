/*
 * Clears the press flag on frames where a touch device reports no finger.
 */
#include "editor/click_tester.h"

#include "platform/core/scene.h"
#include "platform/input/input.h"

namespace gy {

void click_tester::update(float) {
  const Input* in = Input::of(scene());
  if (in && in->is_touch_device() && in->touch_count() == 0) down = false;
}

}  // namespace gy
