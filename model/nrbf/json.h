// JSON views of decoded messages and of the machine record (for tools and
// for authoring machine files by hand).
//
// Machine JSON, keys in file order:
//   { "obj_count": n,
//     "object_tupe": [string|null ...] | null,
//     "obj_pos_x" ... "obj_rot_z", "color_r", "color_g", "color_b": [number ...] | null,
//     "block_id": [string|null ...] | null,
//     "chaild_of": [int ...] | null,
//     "custom_buttons_count": k,
//     "buttons": [ { "pos_x": number, "pos_y": number,
//                    "objs_indexies": [int ...] | null, "directs": [int ...] | null,
//                    "ico": int } ... ] | null,
//     "delay": null }
// Floats are written in their shortest exact form; NaN and infinities as the
// strings "NaN", "Infinity", "-Infinity". Equal block_id strings are shared
// as one string object when a machine is built from JSON.
#pragma once

#include <nlohmann/json.hpp>

#include "model/nrbf/machine.h"
#include "model/nrbf/message.h"
#include "model/nrbf/result.h"

namespace gy::nrbf {

using json = nlohmann::ordered_json;

// The record tree from the root: classes as {"$id", "$class", "$library",
// "members"}, arrays as {"$id", "$array" (element type), "shape", "lengths",
// "lower_bounds", "items"} (items in row-major order), strings as JSON
// strings, nulls as null. Decimal, Char, DateTime and TimeSpan values are
// {"$type": ..., ...}. An object met a second time is {"$ref": id} (short
// strings are repeated instead).
json message_to_json(const message& msg);

json machine_to_json(const machine& m);

// Accepts the machine object itself, or a document with a "machine" key (the
// output of `gearyard-machine dump`). Unknown keys, wrong types, numbers out
// of range and records that check_machine rejects are errors.
result<machine> machine_from_json(const json& j);

// Float <-> JSON as described above.
json float_to_json(float f);

}  // namespace gy::nrbf
