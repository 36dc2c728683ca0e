/*
 * Appends MS-NRBF records to a growing byte buffer, laid out the way the decoder in decode.cpp
 * reads them. Methods of record_writer put out a record type byte followed by its fields, using
 * byte_writer for the raw encoding. Class and array headers leave the record open: the caller must
 * follow them with the right number of values, in order. A message starts with header and ends
 * with message_end.
 */
#include "model/nrbf/encode.h"

namespace gy::nrbf {

namespace {
constexpr std::uint8_t rt(record_type t) { return static_cast<std::uint8_t>(t); }
}  // namespace

// Writes the length in groups of seven bits, lowest first, with the high bit set while more
// follow. A length of 300 becomes AC 02. Testing at the end of the loop gives an empty string its
// single zero byte.
void byte_writer::lps(std::string_view s) {
    auto len = static_cast<std::uint32_t>(s.size());
    do {
        std::uint8_t b = len & 0x7F;
        len >>= 7;
        if (len != 0) b |= 0x80;
        u8(b);
    } while (len != 0);
    put(s.data(), s.size());
}

void record_writer::header(std::int32_t root_id, std::int32_t header_id) {
    out.u8(rt(record_type::serialized_stream_header));
    out.i32(root_id);
    out.i32(header_id);
    out.i32(1);  // major version
    out.i32(0);  // minor version
}

void record_writer::library(std::int32_t id, std::string_view name) {
    out.u8(rt(record_type::binary_library));
    out.i32(id);
    out.lps(name);
}

// Has to write the same fields per type as read_additional_info reads, or everything after them is
// misread.
void record_writer::additional_info(const member_decl& m) {
    switch (m.type) {
    case binary_type::primitive:
    case binary_type::primitive_array: out.u8(static_cast<std::uint8_t>(m.primitive)); break;
    case binary_type::system_class: out.lps(m.class_name); break;
    case binary_type::class_:
        out.lps(m.class_name);
        out.i32(m.library_id);
        break;
    default: break;
    }
}

void record_writer::class_with_members_and_types(std::int32_t id, std::string_view name,
                                                 std::span<const member_decl> members, std::int32_t library_id) {
    out.u8(rt(record_type::class_with_members_and_types));
    out.i32(id);
    out.lps(name);
    out.i32(static_cast<std::int32_t>(members.size()));
    for (const auto& m : members) out.lps(m.name);
    // Type bytes of all members come before the first additional info, so the loops cannot be
    // merged. Two members give name, name, type, type, info, info.
    for (const auto& m : members) type_byte(m);
    for (const auto& m : members) additional_info(m);
    out.i32(library_id);
}

// metadata_id must name a class object written earlier, since the decoder looks it up at once.
// Values follow in that class's member order.
void record_writer::class_with_id(std::int32_t id, std::int32_t metadata_id) {
    out.u8(rt(record_type::class_with_id));
    out.i32(id);
    out.i32(metadata_id);
}

void record_writer::string_object(std::int32_t id, std::string_view text) {
    out.u8(rt(record_type::binary_object_string));
    out.i32(id);
    out.lps(text);
}

// The target may be written later, as the decoder resolves references at the end of the message.
void record_writer::member_reference(std::int32_t id) {
    out.u8(rt(record_type::member_reference));
    out.i32(id);
}

void record_writer::object_null() { out.u8(rt(record_type::object_null)); }

// Picks the shortest form: 1 null takes one byte, 2 to 255 take two, and 256 or more take five.
// The run counts as n elements towards the array's length.
void record_writer::null_run(std::size_t n) {
    if (n == 1) {
        object_null();
    } else if (n < 256) {
        out.u8(rt(record_type::object_null_multiple_256));
        out.u8(static_cast<std::uint8_t>(n));
    } else {
        out.u8(rt(record_type::object_null_multiple));
        out.i32(static_cast<std::int32_t>(n));
    }
}

void record_writer::array_single_primitive(std::int32_t id, primitive_type t, std::span<const float> values) {
    out.u8(rt(record_type::array_single_primitive));
    out.i32(id);
    out.i32(static_cast<std::int32_t>(values.size()));
    out.u8(static_cast<std::uint8_t>(t));
    // The values are copied as they lie in memory, so `t` must be a type of the same size as
    // float. The decoder derives the byte count from `t` and the length.
    out.raw(values.data(), values.size_bytes());
}

void record_writer::array_single_primitive(std::int32_t id, primitive_type t, std::span<const std::int32_t> values) {
    out.u8(rt(record_type::array_single_primitive));
    out.i32(id);
    out.i32(static_cast<std::int32_t>(values.size()));
    out.u8(static_cast<std::uint8_t>(t));
    out.raw(values.data(), values.size_bytes());
}

void record_writer::array_single_string(std::int32_t id, std::int32_t length) {
    out.u8(rt(record_type::array_single_string));
    out.i32(id);
    out.i32(length);
}

void record_writer::binary_array_of_class(std::int32_t id, std::int32_t length, std::string_view class_name,
                                          std::int32_t library_id) {
    out.u8(rt(record_type::binary_array));
    out.i32(id);
    out.u8(static_cast<std::uint8_t>(binary_array_type::single));
    // Rank 1 calls for exactly one length, and the single shape has no lower bounds, so the
    // element type comes right after the length.
    out.i32(1);  // rank
    out.i32(length);
    out.u8(static_cast<std::uint8_t>(binary_type::class_));
    out.lps(class_name);
    out.i32(library_id);
}

void record_writer::message_end() { out.u8(rt(record_type::message_end)); }

}  // namespace gy::nrbf
