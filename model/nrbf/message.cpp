/*
 * Gives access to an already decoded message: names for its type codes, typed views of stored
 * bits, and lookups by member name, element index or object id. Primitive values keep their bits
 * in one 64-bit field, and the accessors reinterpret them on demand. Object ids resolve through
 * two tables, filled by index_object while decoding and consulted by find, which both hold
 * positions in the objects vector.
 */
#include "model/nrbf/message.h"

#include <algorithm>

namespace gy::nrbf {

std::string_view name_of(primitive_type t) {
    switch (t) {
    case primitive_type::none: return "None";
    case primitive_type::boolean: return "Boolean";
    case primitive_type::byte: return "Byte";
    case primitive_type::char_: return "Char";
    case primitive_type::decimal: return "Decimal";
    case primitive_type::double_: return "Double";
    case primitive_type::int16: return "Int16";
    case primitive_type::int32: return "Int32";
    case primitive_type::int64: return "Int64";
    case primitive_type::sbyte: return "SByte";
    case primitive_type::single: return "Single";
    case primitive_type::timespan: return "TimeSpan";
    case primitive_type::datetime: return "DateTime";
    case primitive_type::uint16: return "UInt16";
    case primitive_type::uint32: return "UInt32";
    case primitive_type::uint64: return "UInt64";
    case primitive_type::null: return "Null";
    case primitive_type::string: return "String";
    }
    // Reached by a value cast from a number without an enumerator, such as 4.
    return "Unknown";
}

std::string_view name_of(binary_type t) {
    switch (t) {
    case binary_type::primitive: return "Primitive";
    case binary_type::string: return "String";
    case binary_type::object: return "Object";
    case binary_type::system_class: return "SystemClass";
    case binary_type::class_: return "Class";
    case binary_type::object_array: return "ObjectArray";
    case binary_type::string_array: return "StringArray";
    case binary_type::primitive_array: return "PrimitiveArray";
    }
    return "Unknown";
}

std::string_view name_of(binary_array_type t) {
    switch (t) {
    case binary_array_type::single: return "Single";
    case binary_array_type::jagged: return "Jagged";
    case binary_array_type::rectangular: return "Rectangular";
    case binary_array_type::single_offset: return "SingleOffset";
    case binary_array_type::jagged_offset: return "JaggedOffset";
    case binary_array_type::rectangular_offset: return "RectangularOffset";
    }
    return "Unknown";
}

std::size_t fixed_size_of(primitive_type t) {
    switch (t) {
    case primitive_type::boolean:
    case primitive_type::byte:
    case primitive_type::sbyte: return 1;
    case primitive_type::int16:
    case primitive_type::uint16: return 2;
    case primitive_type::int32:
    case primitive_type::uint32:
    case primitive_type::single: return 4;
    case primitive_type::int64:
    case primitive_type::uint64:
    case primitive_type::double_:
    case primitive_type::timespan:
    case primitive_type::datetime: return 8;
    default: return 0;
    }
}

std::int64_t primitive::as_int() const {
    switch (type) {
    // Narrowing to the stored width restores the sign, since the upper bits may be zero: 0xFF
    // becomes -1, not 255.
    case primitive_type::sbyte: return static_cast<std::int8_t>(bits);
    case primitive_type::int16: return static_cast<std::int16_t>(bits);
    case primitive_type::int32: return static_cast<std::int32_t>(bits);
    case primitive_type::int64:
    case primitive_type::timespan: return static_cast<std::int64_t>(bits);
    default: return static_cast<std::int64_t>(bits);
    }
}

float primitive::as_float() const {
    const auto b = static_cast<std::uint32_t>(bits);
    float f;
    std::memcpy(&f, &b, sizeof f);
    return f;
}

double primitive::as_double() const {
    // A Single fills only the low 32 bits, so it must be read as a float and then widened; copying
    // all 64 bits would give an unrelated number.
    if (type == primitive_type::single) return as_float();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

std::int64_t primitive::ticks() const {
    // The top two bits of a DateTime hold its kind, so they are masked off: 0x8000000000000005 has
    // kind 2 and 5 ticks.
    if (type == primitive_type::datetime) return static_cast<std::int64_t>(bits & ((std::uint64_t{1} << 62) - 1));
    return static_cast<std::int64_t>(bits);
}

int class_info::find(std::string_view member) const {
    for (std::size_t i = 0; i < member_names.size(); ++i)
        if (member_names[i] == member) return static_cast<int>(i);
    return -1;
}

const value* class_object::member(std::string_view name) const {
    const int i = info ? info->find(name) : -1;
    // Covers an unknown name, absent class info and an object holding fewer values than its class
    // has names.
    if (i < 0 || static_cast<std::size_t>(i) >= members.size()) return nullptr;
    return &members[static_cast<std::size_t>(i)];
}

std::size_t array_object::size() const {
    // The division relies on raw_type being a fixed-size type; Char and Decimal have size 0 and
    // must use items.
    if (is_raw()) return raw.size() / fixed_size_of(raw_type);
    return items.size();
}

value array_object::at(std::size_t i) const {
    if (!is_raw()) return items[i];
    primitive p;
    p.type = raw_type;
    const std::size_t n = fixed_size_of(raw_type);
    std::uint64_t bits = 0;
    // Byte b supplies bits 8*b and up. For Int16 bytes 01 00 2C 01, element 1 starts at offset 2
    // and gives 0x2C + 0x100 = 300. The index is not checked, so callers keep it below size().
    for (std::size_t b = 0; b < n; ++b) bits |= std::uint64_t{raw[i * n + b]} << (8 * b);
    p.bits = bits;
    return value::of(std::move(p));
}

const object* message::find(std::int32_t id) const {
    if (id > 0 && id < static_cast<std::int32_t>(dense_.size())) {
        const auto slot = dense_[static_cast<std::size_t>(id)];
        // Slots hold position + 1. An empty slot does not prove the id absent: it may have gone to
        // the sparse table while the bound was lower, so the search continues there.
        if (slot != 0) return &objects[slot - 1];
    }
    if (sparse_.empty()) return nullptr;
    const auto it = sparse_.find(id);
    return it == sparse_.end() ? nullptr : &objects[it->second];
}

void message::index_object(std::int32_t id, std::size_t position) {
    // Ids in real files count up from 1, so a vector serves; the bound keeps a
    // single huge id from allocating a huge table.
    const std::size_t bound = 4 * (objects.size() + 256);
    if (id > 0 && id < dense_limit && static_cast<std::size_t>(id) < bound) {
        // Doubling keeps rising ids from resizing the vector at each call; new slots start at 0,
        // meaning absent.
        if (static_cast<std::size_t>(id) >= dense_.size()) dense_.resize(std::max<std::size_t>(dense_.size() * 2, id + 1));
        dense_[static_cast<std::size_t>(id)] = static_cast<std::uint32_t>(position + 1);
    } else {
        // Takes zero, negative and too large ids. The position is stored without the + 1, as a
        // missing key already marks absence.
        sparse_.emplace(id, static_cast<std::uint32_t>(position));
    }
}

}  // namespace gy::nrbf
