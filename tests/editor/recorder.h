/*
 * Turns each subscribed message into a name and argument appended to one list, which tests read
 * directly or through the two queries at the end. Nothing here empties the list, so names and
 * counts cover everything since the component was made.
 */
#pragma once
// A stand-in for the controllers the editor talks to (orbit camera, online controller, rewarded
// offers, analytics): it keeps every message it hears, in order.
#include <string>
#include <utility>
#include <vector>

#include "platform/core/component.h"
#include "model/catalogue/service_messages.h"
#include "machine/messages.h"

namespace gy::test {

struct Recorder : ComponentOf<Recorder> {
  GY_COMPONENT_NAME("test_recorder")
  std::vector<std::pair<std::string, Arg>> got;

// The method's own identifier becomes the recorded text, so GY_RECORD(SetMech) appends "SetMech"
// with its argument; renaming a method changes what tests must look for.
#define GY_RECORD(NAME) \
  void NAME(const Arg& a) { got.emplace_back(#NAME, a); }
  GY_RECORD(NewTarget)
  GY_RECORD(GetTarget)
  GY_RECORD(SetMech)
  GY_RECORD(GetMechs)
  GY_RECORD(ClearData)
  GY_RECORD(LeftPage)
  GY_RECORD(SortMechsByRating)
  GY_RECORD(CheckBanList)
  GY_RECORD(FocusInput)
  GY_RECORD(SetSenderName)
  GY_RECORD(SetCat)
  GY_RECORD(SendEvent)
  GY_RECORD(TrueBay)
  GY_RECORD(BaySilver)
#undef GY_RECORD

  static void handlers(Handlers<Recorder>& h) {
    h.on(msg::CameraTarget, &Recorder::NewTarget);
    h.on(msg::CameraOnMachine, &Recorder::GetTarget);
    // Entries carry the method's name, not the constant's: a Publish is found as "SetMech". A new
    // message needs both a GY_RECORD line and a registration here.
    h.on(msg::shared_list::Publish, &Recorder::SetMech);
    h.on(msg::shared_list::Open, &Recorder::GetMechs);
    h.on(msg::shared_list::Close, &Recorder::ClearData);
    h.on(msg::shared_list::PreviousPage, &Recorder::LeftPage);
    h.on(msg::shared_list::SortByRating, &Recorder::SortMechsByRating);
    h.on(msg::shared_list::CheckBan, &Recorder::CheckBanList);
    h.on(msg::shared_list::FocusCreatorName, &Recorder::FocusInput);
    h.on(msg::shared_list::TakeCreatorName, &Recorder::SetSenderName);
    h.on(msg::analytics::SetCategory, &Recorder::SetCat);
    h.on(msg::analytics::Event, &Recorder::SendEvent);
    h.on(msg::purchases::Buy, &Recorder::TrueBay);
    h.on(msg::purchases::BuySilver, &Recorder::BaySilver);
  }

  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (auto& g : got) out.push_back(g.first);
    return out;
  }
  // Matches whole names, case included, so a misspelt name gives 0 just like a message that never
  // came.
  int count(const std::string& name) const {
    int n = 0;
    for (auto& g : got) n += g.first == name;
    return n;
  }
};

}  // namespace gy::test
