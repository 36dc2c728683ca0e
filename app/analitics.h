#pragma once
// The analytics object (tag "analit"): other parts name a category with "SetCat" and then send
// the event text with "SendEvent"; each event goes out as category "Game", action the category
// named last and label the text, to a log in the data folder.
#include <memory>
#include <string>

#include "platform/core/component.h"
#include "platform/services/analytics_client.h"

namespace gy {

struct analitics : ComponentOf<analitics> {
  GY_COMPONENT_NAME("analitics")
  std::string cat;  // the category named last; never reset
  std::unique_ptr<AnalyticsClient> client;

  static void handlers(Handlers<analitics>& h);
  void on_create() override;
  void SetCat(const std::string& c) { cat = c; }
  void SendEvent(const std::string& label);
  // After every scene load, straight to the service.
  void OnSceneLoaded(int scene_number);
};

}  // namespace gy
