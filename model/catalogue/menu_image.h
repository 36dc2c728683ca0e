#pragma once
// What every block template (and so every placed block) carries for the editor: its palette
// entry, price, unlock state, picture, text index and the device it was placed on.
#include <string>
#include <vector>

#include "platform/core/component.h"

namespace gy {

class ComponentRegistry;

enum class el_tupe { body = 0, wheel = 1, liteweapon = 2, medweapon = 3, specweapon = 4 };

// Palette lists, in the order of the editor's `all_catigories`.
enum class block_category { bodies = 0, wheels = 1, mechs = 2, waters = 3, flyes = 4, knifes = 5, guns = 6 };
inline constexpr int kCategoryCount = 7;
inline constexpr const char* kCategoryNames[kCategoryCount] = {"bodies", "wheels", "mechs", "waters",
                                                               "flyes",  "knifes", "guns"};

inline constexpr const char* kNoDeviceId = "0000000000";

struct menu_image : ComponentOf<menu_image> {
  GY_COMPONENT_NAME("menu_image")
  ObjRef obj_prewiev;       // the silhouette template shown on an anchor before placing
  int category_index = 0;   // palette list, see block_category
  int cost = 0;             // price in money
  bool bayed = false;       // unlocked; true in the template means free from the start
  bool silver = false;      // part of the silver set
  std::string index;        // unused
  std::string img;          // palette picture (a sprite name)
  std::string block_id;     // on a placed block: the device it was placed on
  bool is_from_base = false;  // unused
  int my_id = 0;            // index into the localised block names and descriptions

  void fields(FieldVisitor& f) override {
    f("obj_prewiev", obj_prewiev);
    f("category_index", category_index);
    f("cost", cost);
    f("bayed", bayed);
    f("silver", silver);
    f("index", index);
    f("img", img);
    f("block_id", block_id);
    f("is_from_base", is_from_base);
    f("my_id", my_id);
  }
};

}  // namespace gy
