// gearyard-machine: inspect, check and build machine files (.rgm).
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include "model/nrbf/decode.h"
#include "model/nrbf/json.h"
#include "model/nrbf/machine.h"
#include "model/nrbf/machine_file.h"

namespace {

using namespace gy::nrbf;

// The raw string keeps quotes and line breaks as typed, but a closing parenthesis directly
// followed by a double quote inside the text would end it early. The exit codes it lists are a
// contract: usage_error returns 2, fail returns 1, so a change there must be matched here.
constexpr const char* help_text = R"(Usage:
  gearyard-machine dump FILE          print an MS-NRBF message as JSON
  gearyard-machine check FILE         exit 0 if FILE is a readable machine, else 1
  gearyard-machine pack JSON OUT.rgm  write a machine file from its JSON form
  gearyard-machine --help             show this text

dump prints any MS-NRBF message (not only machine files) as
  { "libraries": { "<id>": "<display name>", ... },
    "root": <object>,
    "machine": <machine JSON>        (when the message is a machine)
    "machine_error": "<reason>" }    (when it is not)
where an <object> is a JSON string, or
  { "$id": n, "$class": "Name", "$library": "...", "members": { "name": <value>, ... } }
  { "$id": n, "$array": "<element type>", "shape": "Rectangular", "lengths": [..],
    "lower_bounds": [..], "items": [<value>, ...] }   (items in row-major order)
and a <value> is null, a number, true/false, an <object>, {"$ref": id} for an
object already printed, or {"$type": "Decimal"|"Char"|"DateTime"|"TimeSpan", ...}.

check prints a one-line summary, or the reason on stderr.

pack reads the machine JSON below (or a whole dump document, from which it
takes "machine"; JSON "-" reads standard input) and writes OUT.rgm atomically.
Machine JSON, every key required except "delay":
  {
    "obj_count": n,                      number of scene indices (0 = root body)
    "object_tupe": [name|null, ...],     n object names; null at anchors ("joint")
    "obj_pos_x": [x, ...], "obj_pos_y": [...], "obj_pos_z": [...],   world position
    "obj_rot_x": [...], "obj_rot_y": [...], "obj_rot_z": [...],      Euler degrees
    "color_r": [...], "color_g": [...], "color_b": [...],  0..1; may be shorter than n
    "block_id": ["0000000000"|device id|null, ...],  at each block's own object
    "chaild_of": [parent index, ...],    0 at the root and at anchors
    "custom_buttons_count": k,
    "buttons": [ { "pos_x": x, "pos_y": y, "objs_indexies": [i, ...],
                   "directs": [d, ...], "ico": icon }, ... ] | null  (null when k = 0),
    "delay": null
  }
Any array may be null. Floats may be given as "NaN", "Infinity", "-Infinity".
Equal block_id strings are written once and shared by reference.
Example, the root body alone with two anchors:
  {"obj_count":3,"object_tupe":["root",null,null],
   "obj_pos_x":[0,0,0],"obj_pos_y":[0,0,0],"obj_pos_z":[0,0,0],
   "obj_rot_x":[0,0,0],"obj_rot_y":[0,0,0],"obj_rot_z":[0,0,0],
   "color_r":[1,0,0],"color_g":[1,0,0],"color_b":[1,0,0],
   "block_id":[null,null,null],"chaild_of":[0,0,0],
   "custom_buttons_count":0,"buttons":null,"delay":null}

Exit status: 0 success, 1 unreadable or invalid input, 2 bad arguments.
)";

// Returns the exit status so that main can report and leave in one statement. The message goes to
// stderr, which keeps stdout free for results.
int usage_error(const std::string& why) {
    std::cerr << "gearyard-machine: " << why << "\nTry 'gearyard-machine --help'.\n";
    return 2;
}

int fail(const std::string& why) {
    std::cerr << "gearyard-machine: " << why << "\n";
    return 1;
}

// Works in two stages with different outcomes. Bytes that cannot be read or decoded end in status
// 1 with no JSON printed, while a decoded message that is not a machine still prints its object
// tree and ends in 0.
int dump(const std::string& path) {
    auto bytes = read_file(path);
    if (!bytes) return fail(bytes.message());
    // Locals are destroyed in reverse order, so bytes must stay declared before msg for the
    // borrowed data to remain valid.
    auto msg = decode_borrowed(std::span<const std::uint8_t>(*bytes));  // bytes outlive msg
    if (!msg) return fail(path + ": " + msg.message());
    json out = message_to_json(*msg);
    auto m = read_machine(*msg);
    if (m)
        out["machine"] = machine_to_json(*m);
    else
        out["machine_error"] = m.message();
    // With the replace handler, invalid UTF-8 in a string is printed as U+FFFD; the default
    // handler would throw here. The false leaves non-ASCII characters unescaped.
    std::cout << out.dump(2, ' ', false, json::error_handler_t::replace) << "\n";
    return std::cout.good() ? 0 : 1;
}

// Unlike dump, any failure to get a machine out of the file gives status 1, and the summary is
// printed only on success.
int check(const std::string& path) {
    auto m = read_machine_file(path);
    if (!m) return fail(m.message());
    std::cout << path << ": machine with " << m->obj_count << " objects and " << m->custom_buttons_count
              << " custom buttons\n";
    return 0;
}

// The output path is first used after reading, parsing and conversion have all succeeded, so bad
// input leaves an existing OUT.rgm as it was.
int pack(const std::string& json_path, const std::string& out_path) {
    std::string text;
    if (json_path == "-") {
        // Stream buffer iterators copy every character up to end of input, whitespace included.
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else {
        auto bytes = read_file(json_path);
        if (!bytes) return fail(bytes.message());
        text.assign(bytes->begin(), bytes->end());
    }
    json j;
    // The parser reports errors by throwing, unlike the result objects used elsewhere here; the
    // catch turns that into status 1. Bad standard input is reported as "-: invalid JSON: ...".
    try {
        j = json::parse(text);
    } catch (const json::exception& e) {
        return fail(json_path + ": invalid JSON: " + e.what());
    }
    // The parsed document is passed on whole; nothing in pack itself unwraps the "machine" key of
    // a dump.
    auto m = machine_from_json(j);
    if (!m) return fail(json_path + ": " + m.message());
    auto written = write_machine_file(out_path, *m);
    if (!written) return fail(written.message());
    return 0;
}

}  // namespace

// The argument count is checked before argv[1] is read. Help ignores extra arguments, while the
// other commands demand an exact count.
int main(int argc, char** argv) {
    if (argc < 2) return usage_error("missing command");
    const std::string_view cmd = argv[1];
    if (cmd == "--help" || cmd == "-h" || cmd == "help") {
        std::cout << help_text;
        return 0;
    }
    if (cmd == "dump" || cmd == "check") {
        // argc includes the program and the command, so "dump a.rgm" gives 3 and "pack in.json
        // out.rgm" gives 4.
        if (argc != 3) return usage_error(std::string(cmd) + " takes exactly one FILE");
        return cmd == "dump" ? dump(argv[2]) : check(argv[2]);
    }
    if (cmd == "pack") {
        if (argc != 4) return usage_error("pack takes JSON and OUT.rgm");
        return pack(argv[2], argv[3]);
    }
    return usage_error("unknown command '" + std::string(cmd) + "'");
}
