/*
 * Coroutines started on creation wait once, then load a scene or send a message, while the store
 * link waits for its own message; without services or a receiver, nothing happens.
 */
#include "app/startup.h"

#include "app/messages.h"
#include "machine/messages.h"
#include "platform/core/scene.h"
#include "platform/services/services.h"

namespace gy {

Routine loader::Load() {
  co_await wait(kShowFor);
  // The field `scene` hides the component's scene(); the object knows it too.
  if (Services* s = object()->scene()->services()) s->load_scene(kEditorScene);
}

Routine game_starter::Start() {
  co_await wait(kDelay);
  StartG();
}

void game_starter::StartG() {
  if (ga) ga->send(msg::StartPlay);
}

void SocialMedia::handlers(Handlers<SocialMedia>& h) { h.on(msg::RateUs, &SocialMedia::RateUs); }

// Page P with identifier a.b opens P?id=a.b.
void SocialMedia::RateUs() {
  if (Services* s = scene().services()) s->open_url(package_id.empty() ? store_page : store_page + "?id=" + package_id);
}

}  // namespace gy
