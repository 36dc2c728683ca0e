#pragma once
// A vote button of a shared-list row: pressed, it sends the row's machine name to the online
// controller as a vote up ("RatingPluse") or down ("RatingMinus").
#include "editor/messages.h"
#include "platform/core/component.h"
#include "platform/core/scene_object.h"

namespace gy {

struct rating_change : ComponentOf<rating_change> {
  GY_COMPONENT_NAME("rating_change")

  bool rating_pluse = false;  // set in the scene: the vote-up button
  ObjRef firebase_manager;    // the online controller, found on creation

  static void handlers(Handlers<rating_change>& h) { h.on(msg::CastVote, &rating_change::ChangeRating); }
  void fields(FieldVisitor& f) override { f("rating_pluse", rating_pluse); }
  void on_create() override;

  void ChangeRating();
};

}  // namespace gy
