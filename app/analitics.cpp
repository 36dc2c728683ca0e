/*
 * Turns messages from other components into tracked events. The category is kept between messages
 * and becomes the action of the next event, so a sender must name its category before each event
 * it sends.
 */
#include "app/analitics.h"

#include "app/messages.h"
#include "model/catalogue/service_messages.h"
#include "platform/core/scene.h"
#include "platform/services/services.h"

namespace gy {

void analitics::handlers(Handlers<analitics>& h) {
  h.on(msg::analytics::SetCategory, &analitics::SetCat);
  h.on(msg::analytics::Event, &analitics::SendEvent);
  h.on(msg::SceneLoaded, &analitics::OnSceneLoaded);
}

void analitics::on_create() {
  Services* s = scene().services();
  // Without services there is no data folder, and the client is made with an empty path.
  client = std::make_unique<AnalyticsClient>(s ? s->data().root() / "analytics.log" : std::filesystem::path());
  if (s) s->log("Analitics Start");
  client->start_tracking();
  client->set_advertising_id(true);
}

void analitics::SendEvent(const std::string& label) {
  if (client) client->track("Game", cat, label);
}

void analitics::OnSceneLoaded(int) {
  if (client) client->track("GameStart", "First", "LoadLevel");
}

}  // namespace gy
