#include "model/lang/localise.h"

#include "platform/core/scene.h"
#include "platform/services/services.h"

namespace gy {

void localise::fields(FieldVisitor& f) {
  f("English", English);
  f("English_units", English_units);
  f("English_obj_helps", English_obj_helps);
  f("Russian", Russian);
  f("Russian_units", Russian_units);
  f("Russian_obj_helps", Russian_obj_helps);
  f("Chinese", Chinese);
  f("Chinese_units", Chinese_units);
  f("Chinese_obj_helps", Chinese_obj_helps);
  f("Czech", Czech);
  f("Czech_units", Czech_units);
  f("Czech_obj_helps", Czech_obj_helps);
  f("need_rus", need_rus);
  f("force_cz", force_cz);
}

void localise::select() {
  std::string lang = "English";
  if (object() && object()->scene() && scene().services()) lang = scene().services()->language();
  if (force_cz) lang = "Czech";
  if (lang == "Russian" && !need_rus) lang = "English";
  auto pick = [&](std::vector<std::string>& t, std::vector<std::string>& u, std::vector<std::string>& h) {
    language = t.empty() ? English : t;
    units_names = u.empty() ? English_units : u;
    obj_helps = h.empty() ? English_obj_helps : h;
  };
  if (lang == "Russian") pick(Russian, Russian_units, Russian_obj_helps);
  else if (lang == "Chinese") pick(Chinese, Chinese_units, Chinese_obj_helps);
  else if (lang == "Czech") pick(Czech, Czech_units, Czech_obj_helps);
  else {
    lang = "English";
    pick(English, English_units, English_obj_helps);
  }
  selected = lang;
}

}  // namespace gy
