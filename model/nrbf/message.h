// The decoded form of one MS-NRBF message: a table of objects (strings, class
// instances, arrays) keyed by object id, plus the root id. Member values and
// array elements are `value`s: null, an inline primitive, or a reference to an
// object in the table. Objects written inline (value types, nested records)
// are in the table too, under their own (often negative) ids.
//
// A message that decodes successfully has no dangling references, no
// reference cycles and a bounded depth, so consumers may walk it recursively.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace gy::nrbf {

// The format is little-endian; values are copied straight from the file.
static_assert(std::endian::native == std::endian::little, "the machine file layer assumes a little-endian host");

enum class record_type : std::uint8_t {
    serialized_stream_header = 0,
    class_with_id = 1,
    system_class_with_members = 2,
    class_with_members = 3,
    system_class_with_members_and_types = 4,
    class_with_members_and_types = 5,
    binary_object_string = 6,
    binary_array = 7,
    member_primitive_typed = 8,
    member_reference = 9,
    object_null = 10,
    message_end = 11,
    binary_library = 12,
    object_null_multiple_256 = 13,
    object_null_multiple = 14,
    array_single_primitive = 15,
    array_single_object = 16,
    array_single_string = 17,
};

enum class binary_type : std::uint8_t {
    primitive = 0,
    string = 1,
    object = 2,
    system_class = 3,
    class_ = 4,
    object_array = 5,
    string_array = 6,
    primitive_array = 7,
};

enum class primitive_type : std::uint8_t {
    none = 0,
    boolean = 1,
    byte = 2,
    char_ = 3,
    decimal = 5,
    double_ = 6,
    int16 = 7,
    int32 = 8,
    int64 = 9,
    sbyte = 10,
    single = 11,
    timespan = 12,
    datetime = 13,
    uint16 = 14,
    uint32 = 15,
    uint64 = 16,
    null = 17,
    string = 18,
};

enum class binary_array_type : std::uint8_t {
    single = 0,
    jagged = 1,
    rectangular = 2,
    single_offset = 3,
    jagged_offset = 4,
    rectangular_offset = 5,
};

// Display names ("Int32", "Single", "Rectangular", ...), for messages and dumps.
std::string_view name_of(primitive_type t);
std::string_view name_of(binary_type t);
std::string_view name_of(binary_array_type t);

// Size in bytes of a fixed-size primitive; 0 for Char and Decimal (variable
// length) and for types that cannot be stored as primitive values.
std::size_t fixed_size_of(primitive_type t);

// The declared type of a class member or of array elements.
struct type_info {
    binary_type type = binary_type::object;
    primitive_type primitive = primitive_type::none;  // primitive, primitive_array
    std::string class_name;                           // system_class, class_
    std::int32_t library_id = 0;                      // class_
};

// One primitive value. Fixed-size primitives keep their little-endian bits;
// Char keeps its code point in `bits`; Decimal keeps its text (a view into
// the message's bytes, its length in `bits`).
struct primitive {
    primitive_type type = primitive_type::none;
    std::uint64_t bits = 0;
    const char* decimal = nullptr;  // Decimal only

    std::string_view text() const {
        return decimal ? std::string_view(decimal, static_cast<std::size_t>(bits)) : std::string_view();
    }

    bool as_bool() const { return bits != 0; }
    std::int64_t as_int() const;     // any signed or unsigned integer type (uint64 wraps)
    std::uint64_t as_uint() const { return bits; }
    float as_float() const;          // Single
    double as_double() const;        // Double or Single
    char32_t as_char() const { return static_cast<char32_t>(bits); }
    std::int64_t ticks() const;      // TimeSpan, DateTime
    int datetime_kind() const { return static_cast<int>(bits >> 62); }  // 0 unspecified, 1 utc, 2 local
};

struct value {
    enum class kind : std::uint8_t { null, primitive, reference };
    kind k = kind::null;
    std::int32_t ref = 0;  // reference
    primitive prim;        // primitive

    bool is_null() const { return k == kind::null; }
    bool is_primitive() const { return k == kind::primitive; }
    bool is_reference() const { return k == kind::reference; }

    static value null_value() { return {}; }
    static value reference_to(std::int32_t id) {
        value v;
        v.k = kind::reference;
        v.ref = id;
        return v;
    }
    static value of(primitive p) {
        value v;
        v.k = kind::primitive;
        v.prim = std::move(p);
        return v;
    }
};

struct class_info {
    std::string name;
    std::vector<std::string> member_names;
    std::vector<type_info> member_types;  // empty when the record carried no types
    std::int32_t library_id = 0;          // 0 for system classes
    bool system = false;
    bool has_types = false;

    // Index of a member by name, or -1.
    int find(std::string_view member) const;
};

struct string_object {
    std::string_view text;  // validated UTF-8, a view into the message's bytes
};

struct class_object {
    std::shared_ptr<const class_info> info;
    std::vector<value> members;  // same order as info->member_names
    record_type record = record_type::class_with_members_and_types;

    const value* member(std::string_view name) const;
};

struct array_object {
    record_type record = record_type::array_single_object;
    binary_array_type shape = binary_array_type::single;
    std::vector<std::int32_t> lengths;       // one per dimension
    std::vector<std::int32_t> lower_bounds;  // one per dimension (zeros unless an offset array)
    type_info element;

    // Elements in row-major order. Arrays of fixed-size primitives keep their
    // little-endian bytes in `raw` (element type `raw_type`, a view into the
    // message's bytes); every other array keeps `items`.
    primitive_type raw_type = primitive_type::none;
    std::span<const std::uint8_t> raw;
    std::vector<value> items;

    std::size_t size() const;
    bool is_raw() const { return raw_type != primitive_type::none; }
    // Element i as a value (materialises raw primitives).
    value at(std::size_t i) const;
    // Raw element i; T must match raw_type's size.
    template <class T>
    T raw_at(std::size_t i) const {
        T v;
        std::memcpy(&v, raw.data() + i * sizeof(T), sizeof(T));
        return v;
    }
};

// Strings (the most common objects) are stored inline; classes and arrays
// behind a pointer, which keeps the object table small.
struct object {
    std::int32_t id = 0;
    std::variant<string_object, std::unique_ptr<class_object>, std::unique_ptr<array_object>> body;

    const string_object* as_string() const { return std::get_if<string_object>(&body); }
    const class_object* as_class() const {
        const auto* p = std::get_if<std::unique_ptr<class_object>>(&body);
        return p ? p->get() : nullptr;
    }
    const array_object* as_array() const {
        const auto* p = std::get_if<std::unique_ptr<array_object>>(&body);
        return p ? p->get() : nullptr;
    }
};

// Strings, Decimal texts and primitive arrays are views into the message's
// bytes: `storage` when the message owns a copy of its input (decode), or the
// caller's buffer (decode_borrowed). Move-only, so that the views stay valid.
class message {
public:
    message() = default;
    message(message&&) = default;
    message& operator=(message&&) = default;
    message(const message&) = delete;
    message& operator=(const message&) = delete;

    std::int32_t root_id = 0;
    std::int32_t header_id = 0;
    std::map<std::int32_t, std::string> libraries;
    std::vector<object> objects;  // in the order they were read
    std::vector<std::uint8_t> storage;  // the input, when owned

    const object* find(std::int32_t id) const;
    const object* root() const { return find(root_id); }
    // The object a value refers to, or nullptr for null/primitive values.
    const object* deref(const value& v) const { return v.is_reference() ? find(v.ref) : nullptr; }

    // Used while decoding.
    void index_object(std::int32_t id, std::size_t position);

private:
    // Ids 1..dense_limit go to a vector; others to a hash map.
    static constexpr std::int32_t dense_limit = 1 << 20;
    std::vector<std::uint32_t> dense_;  // position + 1, 0 = absent
    std::unordered_map<std::int32_t, std::uint32_t> sparse_;
};

}  // namespace gy::nrbf
