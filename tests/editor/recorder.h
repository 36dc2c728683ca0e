/*
 * Every handler is generated by one macro and appends its own name and argument to a single list,
 * while `handlers` ties message names to those methods. `names()` reads the list back for checks
 * on order and `count()` for checks on repeats. Nothing here empties the list, so both cover
 * everything recorded since the component was made.
 */
#pragma once
// A stand-in for the controllers the editor talks to (orbit camera, online controller, rewarded
// offers, analytics): it keeps every message it hears, in order.
#include <string>
#include <utility>
#include <vector>

#include "platform/core/component.h"

namespace gy::test {

struct Recorder : ComponentOf<Recorder> {
  GY_COMPONENT_NAME("test_recorder")
  std::vector<std::pair<std::string, Arg>> got;

// `#NAME` makes the recorded string from the method's name, so an entry carries that spelling and
// not the string registered in `handlers`.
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
    h.on("NewTarget", &Recorder::NewTarget);
    h.on("GetTarget", &Recorder::GetTarget);
    h.on("SetMech", &Recorder::SetMech);
    h.on("GetMechs", &Recorder::GetMechs);
    h.on("ClearData", &Recorder::ClearData);
    h.on("LeftPage", &Recorder::LeftPage);
    h.on("SortMechsByRating", &Recorder::SortMechsByRating);
    h.on("CheckBanList", &Recorder::CheckBanList);
    h.on("FocusInput", &Recorder::FocusInput);
    h.on("SetSenderName", &Recorder::SetSenderName);
    h.on("SetCat", &Recorder::SetCat);
    h.on("SendEvent", &Recorder::SendEvent);
    h.on("TrueBay", &Recorder::TrueBay);
    h.on("BaySilver", &Recorder::BaySilver);
  }

  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (auto& g : got) out.push_back(g.first);
    return out;
  }
  // After SetMech, GetMechs, SetMech, `count("SetMech")` gives 2; a name not heard gives 0.
  int count(const std::string& name) const {
    int n = 0;
    for (auto& g : got) n += g.first == name;
    return n;
  }
};

}  // namespace gy::test
