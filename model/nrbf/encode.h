// Low-level MS-NRBF writer: one call per record, values little-endian,
// strings length-prefixed UTF-8. It writes what it is told; choosing ids and
// record order is the caller's job (see machine.cpp for the machine file).
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/nrbf/message.h"

namespace gy::nrbf {

class byte_writer {
public:
    std::vector<std::uint8_t> bytes;

    void reserve(std::size_t n) { bytes.reserve(n); }
    void u8(std::uint8_t v) { bytes.push_back(v); }
    void i32(std::int32_t v) { put(&v, 4); }
    void f32(float v) { put(&v, 4); }
    void raw(const void* data, std::size_t n) { put(data, n); }
    // Length-prefixed string: 7-bit length groups, then the UTF-8 bytes.
    void lps(std::string_view s);

private:
    void put(const void* data, std::size_t n) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + n);
    }
};

// A member's declared type as written in a MemberTypeInfo.
struct member_decl {
    std::string_view name;
    binary_type type;
    primitive_type primitive = primitive_type::none;  // primitive, primitive_array
    std::string_view class_name = {};                 // system_class, class_
    std::int32_t library_id = 0;                      // class_
};

class record_writer {
public:
    byte_writer out;

    void header(std::int32_t root_id, std::int32_t header_id = -1);
    void library(std::int32_t id, std::string_view name);
    // ClassWithMembersAndTypes up to and including LibraryId; values follow.
    void class_with_members_and_types(std::int32_t id, std::string_view name, std::span<const member_decl> members,
                                      std::int32_t library_id);
    // ClassWithId header; values follow.
    void class_with_id(std::int32_t id, std::int32_t metadata_id);
    void string_object(std::int32_t id, std::string_view text);
    void member_reference(std::int32_t id);
    void object_null();
    // A run of `n` >= 1 nulls inside an array: ObjectNull, ObjectNullMultiple256 or ObjectNullMultiple.
    void null_run(std::size_t n);
    void array_single_primitive(std::int32_t id, primitive_type t, std::span<const float> values);
    void array_single_primitive(std::int32_t id, primitive_type t, std::span<const std::int32_t> values);
    // ArraySingleString header (ArrayInfo); elements follow.
    void array_single_string(std::int32_t id, std::int32_t length);
    // BinaryArray header of rank 1, type Single, elements of class `class_name`; elements follow.
    void binary_array_of_class(std::int32_t id, std::int32_t length, std::string_view class_name,
                               std::int32_t library_id);
    void message_end();

private:
    void type_byte(const member_decl& m) { out.u8(static_cast<std::uint8_t>(m.type)); }
    void additional_info(const member_decl& m);
};

}  // namespace gy::nrbf
