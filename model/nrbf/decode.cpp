/*
 * Turns the bytes of one MS-NRBF message into a message object, or into an error result that says
 * what went wrong. After the header, run loops over top-level records; read_object picks the
 * reader for an object, and the readers recurse through read_value_record when a member or element
 * holds another object inline. Inline objects go into the same flat list as top-level ones, and
 * the parent keeps a reference to the id. The readers share one read position, class metadata
 * table, element budget and depth counter, so a decoder serves a single message. References are
 * resolved at MessageEnd, so a record may refer to an object that follows it.
 */
#include "model/nrbf/decode.h"

#include <limits>
#include <string>
#include <unordered_map>
#include <utility>

#include "model/nrbf/utf8.h"

namespace gy::nrbf {
namespace {

// Thrown from the point of failure, however deep the recursion, and caught in run_decoder, so the
// readers need no error returns.
struct decode_failure {
    std::string message;
};

// Bounds the reserve of the length list in read_binary_array, since the rank comes straight from
// the input.
constexpr int max_rank = 32;

// Char and Decimal have no fixed size but still carry a value, so they are accepted by name; other
// types of size 0 are refused.
bool is_value_primitive(primitive_type t) {
    return fixed_size_of(t) != 0 || t == primitive_type::char_ || t == primitive_type::decimal;
}

// Single-use reader: construct it, call run once, and drop it. run moves the finished message out,
// and the counters are not reset.
class decoder {
public:
    // With own set, the input is copied into the message first and then read from that copy, so
    // views taken while decoding point into the message itself. Otherwise they point into the
    // caller's bytes.
    decoder(std::span<const std::uint8_t> input, const decode_limits& limits, bool own) : limits_(limits) {
        std::span<const std::uint8_t> bytes = input;
        if (own) {
            msg_.storage.assign(input.begin(), input.end());
            bytes = msg_.storage;  // the vector's buffer survives moving the message
        }
        begin_ = p_ = bytes.data();
        end_ = bytes.data() + bytes.size();
        // The budget grows with the input. With the default limits, 1000 bytes allow 65536 + 1000
        // / 2 = 66036 elements. The max keeps a zero bytes_per_element from dividing by zero.
        element_budget_ = limits.base_elements + bytes.size() / std::max<std::size_t>(limits.bytes_per_element, 1);
        // About one object per 48 bytes in machine files; a guess, not a limit.
        msg_.objects.reserve(std::min<std::size_t>(bytes.size() / 48, std::size_t{1} << 16));
    }

    message run() {
        read_header();
        for (;;) {
            const auto rt = u8("a record type");
            switch (static_cast<record_type>(rt)) {
            case record_type::message_end:
                // The graph can be checked at this point because MessageEnd guarantees that no
                // further objects follow. Any reference still without a target is an error.
                check_graph();
                return std::move(msg_);
            case record_type::binary_library: read_library(); break;
            case record_type::class_with_id:
            case record_type::system_class_with_members:
            case record_type::class_with_members:
            case record_type::system_class_with_members_and_types:
            case record_type::class_with_members_and_types:
            case record_type::binary_object_string:
            case record_type::binary_array:
            case record_type::array_single_primitive:
            case record_type::array_single_object:
            // The returned id is not needed here: the object is already in the message, and
            // nothing at the top level refers to it by position.
            case record_type::array_single_string: read_object(static_cast<record_type>(rt)); break;
            case record_type::serialized_stream_header:
            case record_type::member_primitive_typed:
            case record_type::member_reference:
            case record_type::object_null:
            case record_type::object_null_multiple_256:
            case record_type::object_null_multiple:
                fail_at(1, "record type " + std::to_string(rt) + " cannot stand at the top level");
            default: fail_at(1, "unknown record type " + std::to_string(rt));
            }
        }
    }

private:
    const std::uint8_t* begin_ = nullptr;
    // Next byte to read, between begin_ and end_. It moves forward after the bytes it skips have
    // been checked against end_.
    const std::uint8_t* p_ = nullptr;
    const std::uint8_t* end_ = nullptr;
    decode_limits limits_;
    // Elements that arrays may still declare. It is shared by the whole message and shrinks in
    // charge_elements, so many small arrays cannot add up to more than one large one could.
    std::size_t element_budget_ = 0;
    // Number of read_object calls now active, kept by depth_guard.
    int depth_ = 0;
    message msg_;
    // Class layouts by the id of the object that introduced or reused them. ClassWithId looks its
    // layout up here, and the shared pointer lets many objects use one class_info.
    std::unordered_map<std::int32_t, std::shared_ptr<const class_info>> metadata_;

    // ---- errors -------------------------------------------------------------

    [[noreturn]] void fail(const std::string& what) const { fail_at(0, what); }
    // `back` moves the reported offset back to the start of what was just read.
    [[noreturn]] void fail_at(std::size_t back, const std::string& what) const {
        // Offsets count from the start of the message, so the first byte is 0. After reading a bad
        // record type at byte 20, p_ is at 21 and a `back` of 1 reports 20.
        throw decode_failure{"at byte " + std::to_string(static_cast<std::size_t>(p_ - begin_) - back) + ": " + what};
    }

    std::size_t remaining() const { return static_cast<std::size_t>(end_ - p_); }

    // Must come before a read of n bytes. It compares with what is left instead of computing p_ +
    // n, which could point past the buffer.
    void need(std::size_t n, const char* what) const {
        if (remaining() < n) fail(std::string("message ends inside ") + what);
    }

    // ---- scalars ------------------------------------------------------------

    std::uint8_t u8(const char* what) {
        need(1, what);
        return *p_++;
    }

    // Reads n bytes, at most 8, into the low end of a zeroed 64-bit value. Shorter values are
    // therefore zero-extended, and signed ones need a narrowing cast, as in i32.
    std::uint64_t le(std::size_t n, const char* what) {
        need(n, what);
        std::uint64_t v = 0;
        std::memcpy(&v, p_, n);  // little-endian host (see message.h)
        p_ += n;
        return v;
    }

    std::int32_t i32(const char* what) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(le(4, what))); }

    // Counts are signed on the wire. Refusing negatives here lets callers cast the result to
    // std::size_t without getting a huge number.
    std::int32_t count(const char* what) {
        const std::int32_t n = i32(what);
        if (n < 0) fail_at(4, std::string("negative ") + what + " " + std::to_string(n));
        return n;
    }

    // A length prefix: 7 bits per byte, at most 5 bytes, at most 2^31 - 1.
    std::size_t length_prefix() {
        // The lowest seven bits come first and the high bit says that another byte follows. The
        // bytes AC 02 give 0x2C + (2 << 7) = 44 + 256 = 300.
        std::uint32_t len = 0;
        for (int i = 0; i < 5; ++i) {
            const std::uint8_t b = u8("a string length");
            // The fifth byte supplies bits 28 to 30, so its largest legal value is 7. The mask
            // refuses both a continuation bit and a bit that would push the length past 2^31 - 1.
            if (i == 4 && (b & 0xF8) != 0) fail_at(1, "string length prefix out of range");
            len |= std::uint32_t{b & 0x7Fu} << (7 * i);
            if ((b & 0x80) == 0) return len;
        }
        fail("string length prefix longer than 5 bytes");
    }

    // Returns a view into the message bytes, without a copy and without a terminating zero. The
    // length is compared with the bytes left before the UTF-8 check touches them.
    std::string_view string(const char* what = "a string") {
        const std::size_t len = length_prefix();
        if (len > remaining())
            fail("string of " + std::to_string(len) + " bytes is longer than the " + std::to_string(remaining()) +
                 " bytes left");
        if (!detail::valid_utf8(p_, len)) fail(std::string("invalid UTF-8 in ") + what);
        const std::string_view s(reinterpret_cast<const char*>(p_), len);
        p_ += len;
        return s;
    }

    primitive_type primitive_type_byte(bool allow_variable) {
        const std::uint8_t b = u8("a primitive type");
        const auto t = static_cast<primitive_type>(b);
        // The range test stands first so that the type helpers see known values only. With
        // allow_variable false, Char and Decimal are refused as well, because they have no fixed
        // size.
        if (b > 18 || !is_value_primitive(t) || (!allow_variable && fixed_size_of(t) == 0))
            fail_at(1, "invalid primitive type " + std::to_string(b));
        return t;
    }

    // Reads one inline value with no record type in front. Fixed-size values land in `bits` as
    // raw, zero-extended bytes, a Char as its decoded code point, and a Decimal as a pointer to
    // its text with the length in `bits`.
    primitive read_primitive(primitive_type t) {
        primitive p;
        p.type = t;
        if (const std::size_t n = fixed_size_of(t)) {
            p.bits = le(n, "a primitive value");
        } else if (t == primitive_type::char_) {
            need(1, "a Char");
            // The first byte tells how long the sequence is, so it must exist before this call,
            // and the rest must fit before it is validated.
            const std::size_t len = detail::utf8_sequence_length(*p_);
            if (len == 0 || len > remaining() || !detail::valid_utf8(p_, len)) fail("invalid UTF-8 in a Char");
            p.bits = detail::decode_utf8(p_, len);
            p_ += len;
        } else if (t == primitive_type::decimal) {
            const std::string_view text = string("a Decimal");
            // Points into the message bytes, so the primitive is usable only as long as that
            // buffer lives.
            p.decimal = text.data();
            p.bits = text.size();
        } else {
            fail("invalid primitive type " + std::to_string(static_cast<int>(t)));
        }
        return p;
    }

    // ---- records ------------------------------------------------------------

    void read_header() {
        const std::uint8_t rt = u8("the header");
        // The first byte has to be the stream header, record type 0. Input in another format
        // usually stops here, before its bytes are taken for ids.
        if (rt != 0) fail_at(1, "not an MS-NRBF message (first record type " + std::to_string(rt) + ")");
        msg_.root_id = i32("the header");
        msg_.header_id = i32("the header");
        const std::int32_t major = i32("the header");
        const std::int32_t minor = i32("the header");
        if (major != 1 || minor != 0)
            fail("unsupported format version " + std::to_string(major) + "." + std::to_string(minor));
    }

    void read_library() {
        const std::int32_t id = i32("a BinaryLibrary");
        const std::string_view name = string("a library name");
        // emplace leaves an existing entry alone and reports false, which is how a repeated
        // library id is noticed.
        if (!msg_.libraries.emplace(id, std::string(name)).second)
            fail("library id " + std::to_string(id) + " defined twice");
    }

    // Called before elements are read or reserved, because a null run of a few bytes can fill a
    // huge array. An array that exceeds what is left fails without allocating.
    void charge_elements(std::size_t n) {
        if (n > element_budget_) fail("arrays declare more elements than the message can hold");
        element_budget_ -= n;
    }

    // Readers call this right after the id, so that a duplicate is reported near its place and
    // before the body is read.
    void check_new_id(std::int32_t id) const {
        if (msg_.find(id) != nullptr) fail("object id " + std::to_string(id) + " defined twice");
    }

    std::int32_t store(object obj) {
        // Checked a second time because the body has been read since the first check, and an
        // object nested in it may have taken the same id.
        check_new_id(obj.id);
        const std::int32_t id = obj.id;
        msg_.objects.push_back(std::move(obj));
        // The index holds the position in the list, so the object has to be appended first. Nested
        // objects are stored while the parent is still being read and so get lower positions.
        msg_.index_object(id, msg_.objects.size() - 1);
        return id;
    }

    // Counts one level for the lifetime of a read_object call. Recursion through read_value_record
    // passes through there, so this bounds the call stack as well as the nesting.
    struct depth_guard {
        decoder& d;
        explicit depth_guard(decoder& dec) : d(dec) {
            if (++d.depth_ > d.limits_.max_depth)
                d.fail("records nested deeper than " + std::to_string(d.limits_.max_depth));
        }
        ~depth_guard() { --d.depth_; }
    };

    // Reads the rest of an object whose record type byte is already consumed, stores it, and
    // returns its id. Used for top-level and inline objects alike.
    std::int32_t read_object(record_type rt) {
        depth_guard guard(*this);
        switch (rt) {
        case record_type::binary_object_string: {
            object o;
            o.id = i32("a BinaryObjectString");
            check_new_id(o.id);
            o.body = string_object{string()};
            return store(std::move(o));
        }
        case record_type::class_with_id: return read_class_with_id();
        case record_type::system_class_with_members:
        case record_type::class_with_members:
        case record_type::system_class_with_members_and_types:
        case record_type::class_with_members_and_types: return read_class(rt);
        case record_type::array_single_primitive: return read_array_single_primitive();
        case record_type::array_single_object:
        case record_type::array_single_string: return read_array_single(rt);
        case record_type::binary_array: return read_binary_array();
        default: fail("record type " + std::to_string(static_cast<int>(rt)) + " does not define an object");
        }
    }

    type_info read_binary_type() {
        const std::uint8_t b = u8("a BinaryTypeEnum");
        if (b > 7) fail_at(1, "invalid binary type " + std::to_string(b));
        type_info t;
        t.type = static_cast<binary_type>(b);
        return t;
    }

    // Fills in what the type byte alone does not say: a primitive type, a class name, or a class
    // name with its library. The remaining types have no extra bytes, so reading nothing for them
    // is correct.
    void read_additional_info(type_info& t) {
        switch (t.type) {
        case binary_type::primitive:
        case binary_type::primitive_array: t.primitive = primitive_type_byte(true); break;
        case binary_type::system_class: t.class_name = string("a class name"); break;
        case binary_type::class_:
            t.class_name = string("a class name");
            t.library_id = i32("a ClassTypeInfo");
            break;
        default: break;
        }
    }

    std::int32_t read_class(record_type rt) {
        object o;
        o.id = i32("a ClassInfo");
        check_new_id(o.id);
        auto info = std::make_shared<class_info>();
        info->name = string("a class name");
        const std::int32_t n = count("member count");
        // A member name takes at least one byte for its length prefix, so a count above the bytes
        // left cannot be met. Testing it first keeps the reserve in proportion to the input.
        if (static_cast<std::size_t>(n) > remaining())
            fail("member count " + std::to_string(n) + " exceeds the bytes left");
        info->member_names.reserve(static_cast<std::size_t>(n));
        for (std::int32_t i = 0; i < n; ++i) info->member_names.emplace_back(string("a member name"));
        info->system = rt == record_type::system_class_with_members ||
                       rt == record_type::system_class_with_members_and_types;
        info->has_types = rt == record_type::system_class_with_members_and_types ||
                          rt == record_type::class_with_members_and_types;
        if (info->has_types) {
            // One type byte per member follows, so n bytes must be there before the list is
            // reserved.
            need(static_cast<std::size_t>(n), "a MemberTypeInfo");
            info->member_types.reserve(static_cast<std::size_t>(n));
            for (std::int32_t i = 0; i < n; ++i) info->member_types.push_back(read_binary_type());
            // Needs its own pass: the type bytes of all members come first, then the additional
            // infos in the same order. Merging the loops would misread classes with more than one
            // member.
            for (auto& t : info->member_types) read_additional_info(t);
        }
        // System classes carry no library id on the wire. Reading one for them would swallow the
        // first bytes of the member values.
        if (!info->system) info->library_id = i32("a library id");

        std::shared_ptr<const class_info> shared = std::move(info);
        // Registered before the values so that a nested ClassWithId may use it.
        metadata_[o.id] = shared;
        class_object body;
        body.record = rt;
        body.info = shared;
        read_members(body);
        o.body = std::make_unique<class_object>(std::move(body));
        return store(std::move(o));
    }

    // An object that reuses an earlier layout: just its own id and the id of an object whose class
    // is known, then the values.
    std::int32_t read_class_with_id() {
        object o;
        o.id = i32("a ClassWithId");
        check_new_id(o.id);
        const std::int32_t meta = i32("a ClassWithId");
        const auto it = metadata_.find(meta);
        if (it == metadata_.end())
            fail("ClassWithId refers to metadata of object " + std::to_string(meta) + ", which is not a class read before");
        class_object body;
        body.record = record_type::class_with_id;
        body.info = it->second;
        // Registers the layout under this object's id too, so a later ClassWithId may name this
        // object instead of the one that first declared the class.
        metadata_.emplace(o.id, body.info);
        read_members(body);
        o.body = std::make_unique<class_object>(std::move(body));
        return store(std::move(o));
    }

    // Reads one value per member name, in declaration order. The class info must be complete by
    // now, since it decides how the bytes are split.
    void read_members(class_object& c) {
        const class_info& info = *c.info;
        const std::size_t n = info.member_names.size();
        c.members.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            // A member declared primitive is stored bare, with no record type byte. Others, and
            // members of classes without type information, arrive as records of their own.
            if (info.has_types && info.member_types[i].type == binary_type::primitive) {
                c.members.push_back(value::of(read_primitive(info.member_types[i].primitive)));
            } else {
                // Passing false makes a run of nulls an error, so the record yields exactly one
                // value for this member.
                const element e = read_value_record(false);
                c.members.push_back(e.v);
            }
        }
    }

    // Result of one value record: a single value when null_run is 0, otherwise that many nulls,
    // with `v` left at its default.
    struct element {
        value v;
        std::size_t null_run = 0;  // > 0 for ObjectNullMultiple records
    };

    // One value record: a member or element that is not an inline primitive.
    element read_value_record(bool in_array) {
        for (;;) {
            const std::uint8_t b = u8("a value record");
            const auto rt = static_cast<record_type>(b);
            switch (rt) {
            // A library may be declared right before the value that needs it. It is not a value
            // itself, so the loop goes on to the next record.
            case record_type::binary_library: read_library(); continue;
            case record_type::object_null: return {};
            case record_type::member_reference: return {value::reference_to(i32("a MemberReference")), 0};
            case record_type::member_primitive_typed: {
                const primitive_type t = primitive_type_byte(true);
                return {value::of(read_primitive(t)), 0};
            }
            case record_type::object_null_multiple_256:
            case record_type::object_null_multiple: {
                if (!in_array) fail_at(1, "a run of nulls outside an array");
                // The two records differ only in the width of the count: one byte, or a four-byte
                // integer that must not be negative.
                const std::size_t run = rt == record_type::object_null_multiple_256
                                            ? u8("an ObjectNullMultiple256")
                                            : static_cast<std::size_t>(count("null count"));
                // A zero must not get through, because null_run 0 means a single value and the
                // caller would add one null for an empty run.
                if (run == 0) fail("empty run of nulls");
                return {value{}, run};
            }
            case record_type::class_with_id:
            case record_type::system_class_with_members:
            case record_type::class_with_members:
            case record_type::system_class_with_members_and_types:
            case record_type::class_with_members_and_types:
            case record_type::binary_object_string:
            case record_type::binary_array:
            case record_type::array_single_primitive:
            case record_type::array_single_object:
            // The inline object is decoded and stored first, then represented by its id. Later
            // code cannot tell it from an object that was referred to with a MemberReference.
            case record_type::array_single_string: return {value::reference_to(read_object(rt)), 0};
            case record_type::serialized_stream_header:
            case record_type::message_end: fail_at(1, "record type " + std::to_string(b) + " where a value belongs");
            default: fail_at(1, "unknown record type " + std::to_string(b));
            }
        }
    }

    // `n` element records (with null runs) into `items`.
    void read_element_records(std::vector<value>& items, std::size_t n) {
        // Reserves no more than the bytes left, since a record takes at least one byte. Null runs
        // may need more room, which resize then provides.
        items.reserve(n < remaining() ? n : remaining());
        while (items.size() < n) {
            element e = read_value_record(true);
            if (e.null_run > 0) {
                const std::size_t left = n - items.size();
                // With 10 elements declared and 4 read, a run of 6 fills the array and a run of 7
                // is an error.
                if (e.null_run > left)
                    fail("run of " + std::to_string(e.null_run) + " nulls is longer than the " + std::to_string(left) +
                         " elements left in the array");
                items.resize(items.size() + e.null_run);
            } else {
                items.push_back(std::move(e.v));
            }
        }
    }

    // `n` inline primitives of type `t`; each takes at least one byte.
    void read_primitive_elements(array_object& a, primitive_type t, std::size_t n) {
        if (const std::size_t size = fixed_size_of(t)) {
            // Dividing avoids the overflow that n * size could have. With 10 bytes left and 4-byte
            // values, 10 / 4 = 2, so an array of 3 is refused.
            if (n > remaining() / size)
                fail("array of " + std::to_string(n) + " " + std::string(name_of(t)) + " values is longer than the " +
                     std::to_string(remaining()) + " bytes left");
            a.raw_type = t;
            a.raw = std::span<const std::uint8_t>(p_, n * size);
            p_ += n * size;
        } else {
            if (n > remaining()) fail("array of " + std::to_string(n) + " elements is longer than the bytes left");
            charge_elements(n);
            a.items.reserve(n);
            for (std::size_t i = 0; i < n; ++i) a.items.push_back(value::of(read_primitive(t)));
        }
    }

    std::int32_t read_array_single_primitive() {
        object o;
        o.id = i32("an ArrayInfo");
        check_new_id(o.id);
        const std::int32_t len = count("array length");
        array_object a;
        a.record = record_type::array_single_primitive;
        a.lengths = {len};
        a.lower_bounds = {0};
        a.element.type = binary_type::primitive;
        a.element.primitive = primitive_type_byte(true);
        read_primitive_elements(a, a.element.primitive, static_cast<std::size_t>(len));
        o.body = std::make_unique<array_object>(std::move(a));
        return store(std::move(o));
    }

    std::int32_t read_array_single(record_type rt) {
        object o;
        o.id = i32("an ArrayInfo");
        check_new_id(o.id);
        const std::int32_t len = count("array length");
        array_object a;
        a.record = rt;
        a.lengths = {len};
        a.lower_bounds = {0};
        // The record type implies the element type, as no type byte is on the wire. Elements are
        // not compared with it here.
        a.element.type = rt == record_type::array_single_string ? binary_type::string : binary_type::object;
        charge_elements(static_cast<std::size_t>(len));
        read_element_records(a.items, static_cast<std::size_t>(len));
        o.body = std::make_unique<array_object>(std::move(a));
        return store(std::move(o));
    }

    // General array record with its own shape, rank, lengths and element type. Elements of an
    // array of any rank are read as one flat sequence.
    std::int32_t read_binary_array() {
        object o;
        o.id = i32("a BinaryArray");
        check_new_id(o.id);
        array_object a;
        a.record = record_type::binary_array;
        const std::uint8_t shape = u8("a BinaryArrayTypeEnum");
        if (shape > 5) fail_at(1, "invalid binary array type " + std::to_string(shape));
        a.shape = static_cast<binary_array_type>(shape);
        const std::int32_t rank = i32("an array rank");
        if (rank <= 0 || rank > max_rank) fail_at(4, "invalid array rank " + std::to_string(rank));
        std::uint64_t total = 1;
        a.lengths.reserve(static_cast<std::size_t>(rank));
        for (std::int32_t i = 0; i < rank; ++i) {
            const std::int32_t len = count("array length");
            a.lengths.push_back(len);
            total *= static_cast<std::uint64_t>(len);
            // Tested after each factor. Both factors stay below 2^31, so the 64-bit product cannot
            // wrap before the test. Lengths 3 and 4 give 12 elements, and a zero length gives
            // none.
            if (total > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
                fail("array dimensions multiply to more than 2^31 - 1 elements");
        }
        const bool offset = a.shape == binary_array_type::single_offset ||
                            a.shape == binary_array_type::jagged_offset ||
                            a.shape == binary_array_type::rectangular_offset;
        // Lower bounds are on the wire for the offset shapes only; other shapes get zeros, so the
        // list has one entry per dimension either way.
        for (std::int32_t i = 0; i < rank; ++i) a.lower_bounds.push_back(offset ? i32("a lower bound") : 0);
        a.element = read_binary_type();
        read_additional_info(a.element);
        if (a.element.type == binary_type::primitive) {
            read_primitive_elements(a, a.element.primitive, static_cast<std::size_t>(total));
        } else {
            charge_elements(static_cast<std::size_t>(total));
            read_element_records(a.items, static_cast<std::size_t>(total));
        }
        o.body = std::make_unique<array_object>(std::move(a));
        return store(std::move(o));
    }

    // ---- whole-message checks -----------------------------------------------

    template <class F>
    static void for_each_reference(const object& o, F&& f) {
        if (const auto* c = o.as_class()) {
            for (const auto& v : c->members)
                if (v.is_reference()) f(v.ref);
        } else if (const auto* a = o.as_array()) {
            for (const auto& v : a->items)
                if (v.is_reference()) f(v.ref);
        }
    }

    // Every reference must name a defined object, the graph must be acyclic,
    // and no chain of objects may be deeper than the limit.
    void check_graph() {
        const object* root = msg_.find(msg_.root_id);
        // Thrown directly rather than through fail, as the problem belongs to the whole message
        // and has no byte offset.
        if (root == nullptr) throw decode_failure{"root object " + std::to_string(msg_.root_id) + " is not defined"};

        const std::size_t n = msg_.objects.size();
        const object* base = msg_.objects.data();
        auto index_of = [&](std::int32_t id) -> std::size_t {
            const object* o = msg_.find(id);
            if (o == nullptr)
                throw decode_failure{"reference to object " + std::to_string(id) + ", which the message does not define"};
            // Subtracting the base turns the pointer into a list position, which requires that
            // find returns elements of msg_.objects and that the list does not grow during the
            // check.
            return static_cast<std::size_t>(o - base);
        };

        // Outgoing references of object i: edges[first[i] .. first[i + 1]).
        std::vector<std::size_t> first(n + 1, 0);
        // Edges of all objects lie in one list, in object order. If object 0 refers to 1 and 2, 1
        // refers to 2, and 2 to none, edges is {1, 2, 2} and first is {0, 2, 3, 3}.
        std::vector<std::size_t> edges;
        for (std::size_t i = 0; i < n; ++i) {
            for_each_reference(msg_.objects[i], [&](std::int32_t id) { edges.push_back(index_of(id)); });
            first[i + 1] = edges.size();
        }

        // Iterative depth-first search; height[i] is the longest chain from i.
        std::vector<std::uint8_t> state(n, 0);  // 0 new, 1 on the path, 2 done
        // Starts at 1 because an object on its own is a chain of one. Leaves skipped below keep
        // this value.
        std::vector<int> height(n, 1);
        struct frame {
            std::size_t obj;
            std::size_t next;  // next edge to look at
        };
        std::vector<frame> stack;
        // Starting from each object in turn, not just the root, also catches cycles and long
        // chains among objects the root does not reach.
        for (std::size_t start = 0; start < n; ++start) {
            if (state[start] != 0) continue;
            if (first[start] == first[start + 1]) {  // no references: a leaf
                state[start] = 2;
                continue;
            }
            stack.push_back({start, first[start]});
            state[start] = 1;
            while (!stack.empty()) {
                frame& f = stack.back();
                if (f.next < first[f.obj + 1]) {
                    const std::size_t child = edges[f.next++];
                    // State 1 means the child is an ancestor on the current path, or the object
                    // itself. A child in state 2 is merely shared by several parents, which is
                    // allowed.
                    if (state[child] == 1)
                        throw decode_failure{"reference cycle through object " + std::to_string(msg_.objects[child].id)};
                    if (state[child] == 0) {
                        state[child] = 1;
                        // May reallocate the stack and leave `f` dangling. The edge counter was
                        // already advanced, and the loop fetches the frame again on its next turn.
                        stack.push_back({child, first[child]});
                    }
                    continue;
                }
                int h = 1;
                // Children are finished before their parent gets here, so their heights are final.
                // In the example above, object 2 gets 1, object 1 gets 2 and object 0 gets 3.
                for (std::size_t e = first[f.obj]; e < first[f.obj + 1]; ++e) h = std::max(h, height[edges[e]] + 1);
                // A chain of exactly max_depth objects passes. This covers links made by
                // references, which the depth counter during reading does not see.
                if (h > limits_.max_depth)
                    throw decode_failure{"objects nested deeper than " + std::to_string(limits_.max_depth)};
                height[f.obj] = h;
                state[f.obj] = 2;
                stack.pop_back();
            }
        }
    }
};

}  // namespace

namespace {

// Turns exceptions into error results for both public entry points. The decoder is built inside
// the try because copying the input can itself run out of memory. Other exception types pass
// through.
result<message> run_decoder(std::span<const std::uint8_t> bytes, const decode_limits& limits, bool own) {
    try {
        decoder d(bytes, limits, own);
        return d.run();
    } catch (const decode_failure& f) {
        return error{f.message};
    } catch (const std::bad_alloc&) {
        return error{"out of memory while decoding"};
    }
}

}  // namespace

result<message> decode(std::span<const std::uint8_t> bytes, const decode_limits& limits) {
    return run_decoder(bytes, limits, true);
}

result<message> decode_borrowed(std::span<const std::uint8_t> bytes, const decode_limits& limits) {
    return run_decoder(bytes, limits, false);
}

}  // namespace gy::nrbf
