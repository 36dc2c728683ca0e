/*
 * Turns decoded messages and machine records into JSON, and JSON back into a machine. On the way
 * out, message_to_json walks the object graph from the root with one tree_printer, whose set of
 * printed ids cuts cycles and repeats, while machine_to_json copies a flat record key by key. On
 * the way in, machine_from_json first checks the key set, then converts each value under a path
 * such as buttons[2].ico, and finally runs check_machine on the complete record. The helpers
 * report bad input by throwing bad_json, which machine_from_json turns into an error result.
 * Absent arrays are null in both directions and stay distinct from empty ones.
 */
#include "model/nrbf/json.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "model/nrbf/utf8.h"

namespace gy::nrbf {

// Widening the float directly would expose digits it never had: 0.1f is 0.10000000149011612 as a
// double. Going through the text "0.1" gives the double that prints as 0.1.
json float_to_json(float f) {
    // JSON has no number for NaN or infinity, and the library would dump them as null. float_from
    // accepts these same three strings.
    if (std::isnan(f)) return "NaN";
    if (std::isinf(f)) return f > 0 ? "Infinity" : "-Infinity";
    // The shortest decimal that reads back as this float, held as a double.
    char buf[32];
    // Without a precision argument to_chars picks the shortest round-trip form. It writes no
    // terminating zero, so r.ptr is the only mark of where the text ends.
    const auto r = std::to_chars(buf, buf + sizeof buf, f);
    double d = 0;
    std::from_chars(buf, r.ptr, d);
    return d;
}

namespace {

// Needs no detour through text as float_to_json does, because a JSON number already holds a
// double.
json double_to_json(double d) {
    if (std::isnan(d)) return "NaN";
    if (std::isinf(d)) return d > 0 ? "Infinity" : "-Infinity";
    return d;
}

// Values with a natural JSON form are written bare, so the exact integer width is lost. The others
// are wrapped with a $type, as a plain string or number would hide what they were.
json primitive_to_json(const primitive& p) {
    switch (p.type) {
    case primitive_type::boolean: return p.as_bool();
    case primitive_type::byte:
    case primitive_type::uint16:
    case primitive_type::uint32:
    case primitive_type::uint64: return p.as_uint();
    case primitive_type::sbyte:
    case primitive_type::int16:
    case primitive_type::int32:
    case primitive_type::int64: return p.as_int();
    case primitive_type::single: return float_to_json(p.as_float());
    case primitive_type::double_: return double_to_json(p.as_double());
    case primitive_type::char_: {
        std::string s;
        detail::append_utf8(s, p.as_char());
        return json{{"$type", "Char"}, {"value", s}};
    }
    // Kept as text, because a JSON number held as a double would round a decimal with many digits.
    case primitive_type::decimal: return json{{"$type", "Decimal"}, {"value", std::string(p.text())}};
    case primitive_type::datetime: {
        // The mask limits the index to 0..3, so it cannot leave the table; 2 and 3 both print as
        // "local".
        static constexpr const char* kinds[4] = {"unspecified", "utc", "local", "local"};
        return json{{"$type", "DateTime"}, {"ticks", p.ticks()}, {"kind", kinds[p.datetime_kind() & 3]}};
    }
    case primitive_type::timespan: return json{{"$type", "TimeSpan"}, {"ticks", p.ticks()}};
    default: return nullptr;
    }
}

// Gives the text for "$array". For an array of arrays it names the element, so an array whose
// elements are string arrays prints as "String[]".
std::string element_name(const type_info& t) {
    switch (t.type) {
    case binary_type::primitive: return std::string(name_of(t.primitive));
    case binary_type::string: return "String";
    case binary_type::object: return "Object";
    case binary_type::system_class:
    case binary_type::class_: return t.class_name;
    case binary_type::object_array: return "Object[]";
    case binary_type::string_array: return "String[]";
    case binary_type::primitive_array: return std::string(name_of(t.primitive)) + "[]";
    }
    return "?";
}

// Depth-first printer for one message. It keeps state between calls, so an object printed once is
// a $ref for the rest of this printer's life, and a fresh full print needs a new printer.
class tree_printer {
public:
    explicit tree_printer(const message& msg) : msg_(msg) {}

    // Depth is bounded: the decoder refuses messages nested deeper than its limit.
    json value_json(const value& v) {
        switch (v.k) {
        case value::kind::null: return nullptr;
        case value::kind::primitive: return primitive_to_json(v.prim);
        case value::kind::reference: {
            const object* o = msg_.find(v.ref);
            if (o == nullptr) return json{{"$ref", v.ref}};  // cannot happen after decode
            return object_json(*o);
        }
        }
        return nullptr;
    }

    json object_json(const object& o) {
        if (const auto* s = o.as_string()) {
            // The order of the two tests matters: a string of up to 256 bytes short-circuits and
            // is never recorded, so it is repeated in full. A 300-byte string with id 7 is
            // recorded and printed the first time, then appears as {"$ref": 7}.
            if (s->text.size() <= 256 || seen_.insert(o.id).second) return std::string(s->text);
            return json{{"$ref", o.id}};
        }
        // The id is recorded before the members are visited. An object 5 that refers to itself
        // therefore prints {"$ref": 5} inside its own members instead of recursing without end.
        if (!seen_.insert(o.id).second) return json{{"$ref", o.id}};
        json j;
        j["$id"] = o.id;
        if (const auto* c = o.as_class()) {
            j["$class"] = c->info->name;
            // System classes carry no library. For the others, an id that is missing from the
            // table just leaves out "$library".
            if (!c->info->system) {
                const auto lib = msg_.libraries.find(c->info->library_id);
                if (lib != msg_.libraries.end()) j["$library"] = lib->second;
            }
            // Starts as an explicit object so that a class without members prints {} and not null.
            json members = json::object();
            for (std::size_t i = 0; i < c->members.size(); ++i)
                members[c->info->member_names[i]] = value_json(c->members[i]);
            j["members"] = std::move(members);
        } else if (const auto* a = o.as_array()) {
            j["$array"] = element_name(a->element);
            if (a->record == record_type::binary_array) j["shape"] = std::string(name_of(a->shape));
            j["lengths"] = a->lengths;
            // Lower bounds are printed only when at least one is not zero, so ordinary arrays stay
            // short and a missing key means zero-based.
            bool offset = false;
            for (const auto lb : a->lower_bounds) offset = offset || lb != 0;
            if (offset) j["lower_bounds"] = a->lower_bounds;
            json items = json::array();
            const std::size_t n = a->size();
            for (std::size_t i = 0; i < n; ++i) items.push_back(value_json(a->at(i)));
            j["items"] = std::move(items);
        }
        return j;
    }

private:
    // Held by reference, so the message must outlive the printer.
    const message& msg_;
    // Ids of classes, arrays and long strings already printed in full.
    std::unordered_set<std::int32_t> seen_;
};

}  // namespace

json message_to_json(const message& msg) {
    json j;
    json libs = json::object();
    // JSON object keys must be strings, so the numeric library id is written as text.
    for (const auto& [id, name] : msg.libraries) libs[std::to_string(id)] = name;
    j["libraries"] = std::move(libs);
    tree_printer p(msg);
    const object* root = msg.root();
    j["root"] = root ? p.object_json(*root) : json(nullptr);
    return j;
}

// ---- machine -> JSON -----------------------------------------------------------

namespace {

// An absent array gives null and an empty one gives []. Null elements stay in place as null, so
// element i of the JSON is still element i of the array.
template <class V>
json strings_json(const std::optional<V>& a) {
    if (!a) return nullptr;
    json j = json::array();
    for (const auto& s : *a) j.push_back(s ? json(*s) : json(nullptr));
    return j;
}

json floats_json(const std::optional<std::vector<float>>& a) {
    if (!a) return nullptr;
    json j = json::array();
    for (const float f : *a) j.push_back(float_to_json(f));
    return j;
}

json ints_json(const std::optional<std::vector<std::int32_t>>& a) {
    if (!a) return nullptr;
    return json(*a);
}

}  // namespace

// The JSON type keeps insertion order, so the order of these assignments is the order of keys in
// the output. Moving a line changes the text of every dump.
json machine_to_json(const machine& m) {
    json j;
    j["obj_count"] = m.obj_count;
    j["object_tupe"] = strings_json(m.object_tupe);
    j["obj_pos_x"] = floats_json(m.obj_pos_x);
    j["obj_pos_y"] = floats_json(m.obj_pos_y);
    j["obj_pos_z"] = floats_json(m.obj_pos_z);
    j["obj_rot_x"] = floats_json(m.obj_rot_x);
    j["obj_rot_y"] = floats_json(m.obj_rot_y);
    j["obj_rot_z"] = floats_json(m.obj_rot_z);
    j["color_r"] = floats_json(m.color_r);
    j["color_g"] = floats_json(m.color_g);
    j["color_b"] = floats_json(m.color_b);
    j["block_id"] = strings_json(m.block_id);
    j["chaild_of"] = ints_json(m.chaild_of);
    j["custom_buttons_count"] = m.custom_buttons_count;
    if (m.buttons) {
        json b = json::array();
        for (const auto& btn : *m.buttons) {
            json e;
            e["pos_x"] = float_to_json(btn.pos_x);
            e["pos_y"] = float_to_json(btn.pos_y);
            e["objs_indexies"] = ints_json(btn.objs_indexies);
            e["directs"] = ints_json(btn.directs);
            e["ico"] = btn.ico;
            b.push_back(std::move(e));
        }
        j["buttons"] = std::move(b);
    } else {
        j["buttons"] = nullptr;
    }
    // Written for a complete key set. machine_from accepts null here, or no key at all, and
    // refuses anything else.
    j["delay"] = nullptr;
    return j;
}

// ---- JSON -> machine -----------------------------------------------------------

namespace {

// Carries an error message out of the nested converters. It must not leave machine_from_json,
// which catches it.
struct bad_json {
    std::string message;
};

[[noreturn]] void fail(const std::string& where, const std::string& what) { throw bad_json{where + ": " + what}; }

// Accepts only JSON integers, so 3.0 is refused although its value is whole.
std::int32_t int32_from(const json& j, const std::string& where) {
    if (!j.is_number_integer()) fail(where, "expected an integer");
    // The parser stores non-negative integers as unsigned. They are compared before any signed
    // conversion, since 18446744073709551615 read as an int64 would become -1 and pass the range
    // test below.
    if (j.is_number_unsigned()) {
        const auto u = j.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) fail(where, "out of Int32 range");
        return static_cast<std::int32_t>(u);
    }
    const auto v = j.get<std::int64_t>();
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        fail(where, "out of Int32 range");
    return static_cast<std::int32_t>(v);
}

// Also takes the three strings that float_to_json writes. In a machine they parse here but are
// then refused by check_machine, which demands finite poses, colours and button positions.
float float_from(const json& j, const std::string& where) {
    if (j.is_string()) {
        const auto& s = j.get_ref<const std::string&>();
        if (s == "NaN") return std::numeric_limits<float>::quiet_NaN();
        if (s == "Infinity") return std::numeric_limits<float>::infinity();
        if (s == "-Infinity") return -std::numeric_limits<float>::infinity();
        fail(where, "expected a number");
    }
    if (!j.is_number()) fail(where, "expected a number");
    const double d = j.get<double>();
    // Decimals up to half a unit above the largest float round to it, as the shortest form of
    // the largest float does (3.4028235e38); beyond that they would round to infinity.
    constexpr double kMax = std::numeric_limits<float>::max();
    constexpr double kRoundsToInfinity = kMax + 0x1p103;  // 2^128 - 2^103
    // Written as a negated comparison so that a NaN would fail too. 3.4028236e38 lies above the
    // limit of about 3.40282357e38 and is refused.
    if (!(std::fabs(d) < kRoundsToInfinity)) fail(where, "out of Single range");
    // 3.4028235e38 is slightly above the largest float as a double, so it ends here. The result is
    // returned directly because the language does not guarantee what a cast from beyond the float
    // range gives.
    if (std::fabs(d) > kMax) return d > 0 ? std::numeric_limits<float>::max() : -std::numeric_limits<float>::max();
    return static_cast<float>(d);
}

void expect_array_or_null(const json& j, const std::string& where) {
    if (!j.is_null() && !j.is_array()) fail(where, "expected an array or null");
}

// null becomes nullopt while [] becomes an empty vector, and the two are written differently
// later. The index goes into the path so an error names the element, as in obj_pos_x[4].
std::optional<std::vector<float>> floats_from(const json& j, const std::string& where) {
    expect_array_or_null(j, where);
    if (j.is_null()) return std::nullopt;
    std::vector<float> v;
    v.reserve(j.size());
    for (std::size_t i = 0; i < j.size(); ++i) v.push_back(float_from(j[i], where + "[" + std::to_string(i) + "]"));
    return v;
}

std::optional<std::vector<std::int32_t>> ints_from(const json& j, const std::string& where) {
    expect_array_or_null(j, where);
    if (j.is_null()) return std::nullopt;
    std::vector<std::int32_t> v;
    v.reserve(j.size());
    for (std::size_t i = 0; i < j.size(); ++i) v.push_back(int32_from(j[i], where + "[" + std::to_string(i) + "]"));
    return v;
}

// With `shared`, equal strings become one string object.
std::optional<std::vector<shared_string>> strings_from(const json& j, const std::string& where, bool shared) {
    expect_array_or_null(j, where);
    if (j.is_null()) return std::nullopt;
    // Lives for one call, so sharing happens within one array and not between object_tupe and
    // block_id.
    std::unordered_map<std::string, shared_string> pool;
    std::vector<shared_string> v;
    v.reserve(j.size());
    for (std::size_t i = 0; i < j.size(); ++i) {
        const json& e = j[i];
        if (e.is_null()) {
            // An empty pointer stands for a null element and keeps later elements at their
            // positions.
            v.emplace_back();
            continue;
        }
        if (!e.is_string()) fail(where + "[" + std::to_string(i) + "]", "expected a string or null");
        const auto& s = e.get_ref<const std::string&>();
        if (!shared) {
            v.push_back(make_string(s));
            continue;
        }
        // A new key yields an empty slot, filled once. For ["a", "b", "a"] elements 0 and 2 get
        // the same pointer, which machine_writer then writes as one string and one reference to
        // it.
        auto& slot = pool[s];
        if (!slot) slot = make_string(s);
        v.push_back(slot);
    }
    return v;
}

// Every key must be known, and every key except those in `optional` present.
void check_keys(const json& j, std::span<const std::string_view> keys, std::span<const std::string_view> optional,
                const std::string& where) {
    // Must come first, because items() would also walk an array and report its indices as unknown
    // keys.
    if (!j.is_object()) fail(where, "expected an object");
    for (const auto& [k, _] : j.items()) {
        bool known = false;
        for (const auto key : keys) known = known || key == k;
        if (!known) fail(where, "unknown key \"" + k + "\"");
    }
    for (const auto key : keys) {
        bool opt = false;
        for (const auto o : optional) opt = opt || o == key;
        if (!opt && !j.contains(std::string(key))) fail(where, "missing key \"" + std::string(key) + "\"");
    }
}

CustomButton button_from(const json& j, const std::string& where) {
    static constexpr std::string_view keys[] = {"pos_x", "pos_y", "objs_indexies", "directs", "ico"};
    // Has to run before the lookups below: on a const JSON object, operator[] with a missing key
    // is undefined behaviour, not an exception.
    check_keys(j, keys, {}, where);
    CustomButton b;
    b.pos_x = float_from(j["pos_x"], where + ".pos_x");
    b.pos_y = float_from(j["pos_y"], where + ".pos_y");
    b.objs_indexies = ints_from(j["objs_indexies"], where + ".objs_indexies");
    b.directs = ints_from(j["directs"], where + ".directs");
    b.ico = int32_from(j["ico"], where + ".ico");
    return b;
}

machine machine_from(const json& j) {
    // The single key that may be left out, so the access to it below is guarded by contains.
    static constexpr std::string_view optional[] = {"delay"};
    check_keys(j, machine_member_names, optional, "machine");
    if (j.contains("delay") && !j["delay"].is_null()) fail("delay", "must be null");
    machine m;
    m.obj_count = int32_from(j["obj_count"], "obj_count");
    // object_tupe gets a separate string object for each element, while block_id below shares
    // equal ones. This choice decides how many string records the written file holds.
    m.object_tupe = strings_from(j["object_tupe"], "object_tupe", false);
    m.obj_pos_x = floats_from(j["obj_pos_x"], "obj_pos_x");
    m.obj_pos_y = floats_from(j["obj_pos_y"], "obj_pos_y");
    m.obj_pos_z = floats_from(j["obj_pos_z"], "obj_pos_z");
    m.obj_rot_x = floats_from(j["obj_rot_x"], "obj_rot_x");
    m.obj_rot_y = floats_from(j["obj_rot_y"], "obj_rot_y");
    m.obj_rot_z = floats_from(j["obj_rot_z"], "obj_rot_z");
    m.color_r = floats_from(j["color_r"], "color_r");
    m.color_g = floats_from(j["color_g"], "color_g");
    m.color_b = floats_from(j["color_b"], "color_b");
    m.block_id = strings_from(j["block_id"], "block_id", true);
    m.chaild_of = ints_from(j["chaild_of"], "chaild_of");
    m.custom_buttons_count = int32_from(j["custom_buttons_count"], "custom_buttons_count");
    const json& b = j["buttons"];
    expect_array_or_null(b, "buttons");
    if (b.is_array()) {
        // Makes the list present even when the array is empty, so [] does not turn into null.
        m.buttons.emplace();
        for (std::size_t i = 0; i < b.size(); ++i) m.buttons->push_back(button_from(b[i], "buttons[" + std::to_string(i) + "]"));
    }
    // Runs last because it compares fields with each other, such as array lengths with obj_count.
    // Its message already names the field, so no path is added.
    if (auto why = check_machine(m)) throw bad_json{*why};
    return m;
}

}  // namespace

result<machine> machine_from_json(const json& j) {
    try {
        // A top-level obj_count wins: the document is then read as the machine itself, and a
        // "machine" key beside it is reported as unknown. When the wrapper is used, its other keys
        // are ignored.
        if (j.is_object() && j.contains("machine") && !j.contains("obj_count")) return machine_from(j["machine"]);
        return machine_from(j);
    } catch (const bad_json& e) {
        return error{e.message};
    } catch (const json::exception& e) {
        return error{e.what()};
    }
}

}  // namespace gy::nrbf
