#pragma once
// Small components that put localised texts on the interface: a text taken from the table by
// index, a text and picture per language carried by the widget itself, short texts in three
// languages, line-break marks, and a red flash that tells the player something is missing.
#include <string>

#include "platform/core/component.h"

namespace gy {

// Shows entry `my_id` of the selected language's text table, 0.1 s after it is made or enabled
// (the table holder picks its set before the first frame).
struct getmytext : ComponentOf<getmytext> {
  GY_COMPONENT_NAME("getmytext")
  int my_id = 0;
  bool beb = false;  // writes a marker line to the log each time it fetches (a debugging aid)

  void fields(FieldVisitor& f) override {
    f("my_id", my_id);
    f("beb", beb);
  }
  // Enabling follows creation at once, so this covers both.
  void on_enable() override;

 private:
  Routine Fetch();
};

// A widget with its own text and picture for English, Russian and Czech.
struct help_localise : ComponentOf<help_localise> {
  GY_COMPONENT_NAME("help_localise")
  std::string txt_en, spr_en, txt_ru, spr_ru, txt_cz, spr_cz;
  bool force_ru = false, force_cz = false;

  void fields(FieldVisitor& f) override {
    f("txt_en", txt_en);
    f("spr_en", spr_en);
    f("txt_ru", txt_ru);
    f("spr_ru", spr_ru);
    f("txt_cz", txt_cz);
    f("spr_cz", spr_cz);
    f("force_ru", force_ru);
    f("force_cz", force_cz);
  }
  void on_create() override;
};

// A short text in English, Russian and Chinese, coloured with `col`.
struct ocal_localisatorl : ComponentOf<ocal_localisatorl> {
  GY_COMPONENT_NAME("ocal_localisatorl")
  std::string en, ru, cn;
  Color col{1, 1, 1, 1};

  void fields(FieldVisitor& f) override {
    f("en", en);
    f("ru", ru);
    f("cn", cn);
    f("col", col);
  }
  void start() override;
};

// Turns every "__" of its text widget into a line break when it is made.
struct new_liner : ComponentOf<new_liner> {
  GY_COMPONENT_NAME("new_liner")
  std::string str;
  void fields(FieldVisitor& f) override { f("str", str); }
  void on_create() override;
};

// On "Effect" the text turns red and back to its colour over 0.4 s.
struct text_effect : ComponentOf<text_effect> {
  GY_COMPONENT_NAME("text_effect")
  Color col{1, 1, 1, 1};

  static void handlers(Handlers<text_effect>& h);
  void fields(FieldVisitor& f) override { f("col", col); }
  void Effect() { start_routine(Flash()); }

 private:
  Routine Flash();
  void show();
};

}  // namespace gy
