// The machine record: one saved vehicle, as stored in a .rgm file.
//
// Every array is indexed by scene index (0 is the root body; the root and all
// active objects below it, depth first, parents before children). Each array
// may be null (nullopt). Strings are shared pointers so that one string object
// can stand at several indices (two blocks placed on the same device share one
// identifier string); a null pointer is a null element.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/nrbf/message.h"
#include "model/nrbf/result.h"

namespace gy::nrbf {

using shared_string = std::shared_ptr<const std::string>;

inline shared_string make_string(std::string s) { return std::make_shared<const std::string>(std::move(s)); }

struct CustomButton {
    float pos_x = 0;  // anchored position inside the controls panel
    float pos_y = 0;
    std::optional<std::vector<std::int32_t>> objs_indexies;  // scene indices of the bound parts
    std::optional<std::vector<std::int32_t>> directs;        // one direction per bound part
    std::int32_t ico = 0;                                    // icon index
};

struct machine {
    std::int32_t obj_count = 0;
    std::optional<std::vector<shared_string>> object_tupe;  // object names; null at anchors
    std::optional<std::vector<float>> obj_pos_x;
    std::optional<std::vector<float>> obj_pos_y;
    std::optional<std::vector<float>> obj_pos_z;
    std::optional<std::vector<float>> obj_rot_x;  // Euler angles, degrees
    std::optional<std::vector<float>> obj_rot_y;
    std::optional<std::vector<float>> obj_rot_z;
    std::optional<std::vector<float>> color_r;  // 0..1
    std::optional<std::vector<float>> color_g;
    std::optional<std::vector<float>> color_b;
    std::optional<std::vector<shared_string>> block_id;  // device id at a block's own object, else null
    std::optional<std::vector<std::int32_t>> chaild_of;   // parent's scene index; 0 at root and anchors
    std::int32_t custom_buttons_count = 0;
    std::optional<std::vector<CustomButton>> buttons;  // null when there are none
    // `delay` is always null in the file and is not kept.
};

// The sixteen member names of class `machine`, in file order.
inline constexpr std::string_view machine_member_names[16] = {
    "obj_count", "object_tupe", "obj_pos_x", "obj_pos_y", "obj_pos_z", "obj_rot_x", "obj_rot_y", "obj_rot_z",
    "color_r",   "color_g",     "color_b",   "block_id",  "chaild_of", "custom_buttons_count", "buttons", "delay"};

// The library name written into BinaryLibrary; readers do not check it.
inline constexpr std::string_view machine_library_name =
    "Gearyard, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

// Checks that a record is consistent: obj_count >= 0; every per-object array
// has obj_count elements, except that the colour arrays may be shorter;
// chaild_of values lie in [0, obj_count); custom_buttons_count equals the
// number of buttons (buttons may be null only when it is 0); every position,
// angle, colour and button position is a finite number. Returns a reason, or
// nothing when sound. A button's bindings are not checked here: the scene
// resolving them drops those that name no part, have no direction or a
// direction other than -1 and 1.
std::optional<std::string> check_machine(const machine& m);

// Encodes the record as one MS-NRBF message (the exact .rgm layout). Writes
// the record as given; call check_machine first to refuse an unsound one.
std::vector<std::uint8_t> write_machine(const machine& m);

// Reads a machine from any valid MS-NRBF message whose root is class
// `machine` with the sixteen members above (in any order, with or without
// member types, arrays in any one-dimensional array record, numbers inline or
// boxed, strings shared or not). Classes are matched by name; the library
// name is not checked; further members are ignored, and so is the value of
// `delay`. Fails when the message is malformed, the root is another class, a
// member is missing or has the wrong kind of value, or check_machine rejects
// the record. Button bindings (objs_indexies, directs) are not checked: the
// scene resolving them must drop those it cannot use.
result<machine> read_machine(std::span<const std::uint8_t> bytes);
result<machine> read_machine(const message& msg);

inline result<machine> read_machine(std::string_view bytes) {
    return read_machine(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// Field-by-field equality, comparing strings by content.
bool same_content(const machine& a, const machine& b);

}  // namespace gy::nrbf
