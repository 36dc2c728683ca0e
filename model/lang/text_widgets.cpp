/*
 * Fills text and image widgets on the same object with wording for the device's language or from
 * the shared string tables. One widget waits briefly and reads the table holder found by tag,
 * while the others use texts they carry or find in place. The flash effect instead changes the
 * text's colour over time.
 */
#include "model/lang/text_widgets.h"

#include <algorithm>

#include "model/catalogue/messages.h"
#include "model/catalogue/scene_names.h"
#include "model/lang/localise.h"
#include "platform/core/scene.h"
#include "platform/services/services.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace gy {

namespace {

std::string device_language(Component& c) {
  return c.object() && c.object()->scene() && c.scene().services() ? c.scene().services()->language() : "English";
}

}  // namespace

// ---- getmytext ----

void getmytext::on_enable() {
  if (beb && scene().services()) scene().services()->log("111111111111111");
  start_routine(Fetch());
}

Routine getmytext::Fetch() {
  co_await wait(0.1);
  SceneObject* holder = scene().find_with_tag(tag::Localisation);
  const localise* l = holder ? holder->get<localise>() : nullptr;
  // Without a table holder the widget keeps the text it already has.
  if (!l) co_return;
  if (auto* t = object()->get<ui::Text>()) t->text = localise::line_breaks(l->text(my_id));
}

// ---- help_localise ----

void help_localise::on_create() {
  const std::string lang = device_language(*this);
  auto* text = object()->get<ui::Text>();
  auto* image = object()->get<ui::Image>();
  // An empty text is still written, but an empty sprite name leaves the current picture.
  auto show = [&](const std::string& t, const std::string& sprite) {
    if (text) text->text = t;
    if (image && !sprite.empty()) image->sprite = sprite;
  };
  show(txt_en, spr_en);
  // The later call wins, so Czech is shown when both languages are forced.
  if (lang == "Russian" || force_ru) show(txt_ru, spr_ru);
  if (lang == "Czech" || force_cz) show(txt_cz, spr_cz);
}

// ---- ocal_localisatorl ----

void ocal_localisatorl::start() {
  const std::string lang = device_language(*this);
  auto* text = object()->get<ui::Text>();
  if (!text) return;
  text->text = en;
  if (lang == "Russian") text->text = ru;
  if (lang == "Chinese") text->text = cn;
  text->color = col;
}

// ---- new_liner ----

void new_liner::on_create() {
  auto* text = object()->get<ui::Text>();
  if (!text) return;
  // The text with its marks is kept in str; only the widget gets the line breaks.
  str = text->text;
  text->text = localise::line_breaks(str);
}

// ---- text_effect ----

void text_effect::handlers(Handlers<text_effect>& h) { h.on(msg::FlashText, &text_effect::Effect); }

void text_effect::show() {
  if (auto* text = object()->get<ui::Text>()) text->color = col;
}

// Each way takes 20 steps of 0.05, so from white green and blue go from 1 to about 0 and back. The
// steps change col itself, so flashes that overlap share one running colour.
Routine text_effect::Flash() {
  // Green and blue go down and come back up: from white the text turns red and back.
  for (float step : {-0.05f, 0.05f})
    for (int i = 0; i < 20; ++i) {
      col.g += step;
      col.b += step;
      show();
      co_await wait(0.01);
    }
}

}  // namespace gy
