// The general decoder: real BinaryFormatter output, and hostile input.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "model/nrbf/decode.h"
#include "model/nrbf/json.h"
#include "model/nrbf/machine.h"
#include "model/nrbf/machine_file.h"
#include "tests/model/nrbf/byte_builder.h"

namespace gy::nrbf {
namespace {

using test::bytes;

// Runs the decoder over stored files, hand-built records, cut-off files and randomly damaged ones.
// Bytes come from data_file(), write_machine() or the byte builder wrapped by msg(), go through
// decode(), and the resulting message is read through view, turned into JSON or offered to
// read_machine(). Good input is compared value by value, while bad input must come back as a
// failed result with a fitting message. A file that cannot be read is reported here and yields no
// bytes, so the decode that follows fails too.
std::vector<std::uint8_t> data_file(const std::string& name) {
    auto b = read_file(std::string(NRBF_TESTDATA_DIR) + "/" + name);
    EXPECT_TRUE(b) << b.message();
    return b ? *b : std::vector<std::uint8_t>{};
}

// Small accessors that fail the test instead of crashing on a surprise.
struct view {
    // Held by reference, so the message has to outlive the view.
    const message& msg;

    // These accessors throw because they return references, and gtest's ASSERT macros work only in
    // functions returning void. A null value or an inline primitive ends up here as "not a
    // reference".
    const object& obj(const value& v) const {
        const object* o = msg.deref(v);
        if (o == nullptr) throw std::runtime_error("not a reference");
        return *o;
    }
    const class_object& cls(const value& v) const {
        const auto* c = obj(v).as_class();
        if (c == nullptr) throw std::runtime_error("not a class");
        return *c;
    }
    const array_object& arr(const value& v) const {
        const auto* a = obj(v).as_array();
        if (a == nullptr) throw std::runtime_error("not an array");
        return *a;
    }
    std::string_view str(const value& v) const {
        const auto* s = obj(v).as_string();
        if (s == nullptr) throw std::runtime_error("not a string");
        return s->text;
    }
    // Looks the member up by name, so the checks do not depend on the order in which the file
    // lists members.
    static const value& mem(const class_object& c, std::string_view name) {
        const value* v = c.member(name);
        if (v == nullptr) throw std::runtime_error("no member " + std::string(name));
        return *v;
    }
    // Precondition: the root is a class. The string array file, whose root is an array, goes
    // through as_array() instead.
    const class_object& root() const { return *msg.root()->as_class(); }
};

TEST(NrbfDecoder, RealBinaryFormatterFiles) {
    struct file_case {
        const char* file;
        // An ASSERT that fails inside a check leaves only that lambda; the loop below then goes on
        // with the same file and the next ones.
        std::function<void(const view&)> check;
    };
    const file_case cases[] = {
        {"string_array.dat",
         [](const view& v) {
             const auto& a = *v.msg.root()->as_array();
             ASSERT_EQ(a.size(), 9u);
             EXPECT_EQ(v.str(a.items[0]), "Hello World");
             EXPECT_EQ(v.str(a.items[1]), "This is a test string");
             EXPECT_TRUE(a.items[2].is_null());
             EXPECT_EQ(v.str(a.items[3]), "");
             for (int i = 4; i <= 6; ++i) EXPECT_TRUE(a.items[i].is_null());
             // Comparing ref shows that both slots point to one object, which equal text alone
             // would not prove.
             EXPECT_EQ(a.items[7].ref, a.items[0].ref);  // the same string object
             EXPECT_EQ(a.items[8].ref, a.items[3].ref);
         }},
        {"primitives.dat",
         [](const view& v) {
             const auto& c = v.root();
             EXPECT_EQ(c.info->name, "TestData.Primitives");
             // Returns a copy of the primitive, so each line below can read it in the type it
             // expects: as_int for signed values, as_uint for unsigned ones.
             auto p = [&](const char* n) { return view::mem(c, n).prim; };
             EXPECT_TRUE(p("bool_v").as_bool());
             EXPECT_EQ(p("byte_v").as_uint(), 75u);
             EXPECT_EQ(p("sbyte_v").as_int(), -39);
             EXPECT_EQ(p("short_v").as_int(), -30754);
             EXPECT_EQ(p("ushort_v").as_uint(), 61937u);
             EXPECT_EQ(p("int_v").as_int(), -2019964829);
             EXPECT_EQ(p("uint_v").as_uint(), 4082738291u);
             EXPECT_EQ(p("long_v").as_int(), -9122372936854775843LL);
             // Above the largest signed 64-bit value, so it would come out negative if it passed
             // through a signed type.
             EXPECT_EQ(p("ulong_v").as_uint(), 17446744973709521615ULL);
             EXPECT_EQ(p("float_v").as_float(), 745.01f);
             EXPECT_EQ(p("double_v").as_double(), 829.0192);
             EXPECT_EQ(p("decimal_v").type, primitive_type::decimal);
             // The number has 28 digits, more than a double can hold, so it is compared as text.
             EXPECT_EQ(p("decimal_v").text(), "4310865659943.575646355933126");
             // A DateTime packs its kind into two bits of the same 64-bit value as the ticks. If
             // the two were not separated, the tick count would be enormous.
             EXPECT_EQ(p("datetime_v").ticks(), 1010101010);
             EXPECT_EQ(p("datetime_v").datetime_kind(), 2);  // local
             EXPECT_EQ(p("timespan_v").type, primitive_type::timespan);
         }},
        {"primitive_arrays.dat",
         [](const view& v) {
             const auto& c = v.root();
             EXPECT_EQ(c.members.size(), 14u);
             // Holds for all 14 members whatever their element type, so an array read with the
             // wrong element width would show up early.
             for (const auto& m : c.members) EXPECT_EQ(v.arr(m).size(), 5u);
             const auto& bools = v.arr(view::mem(c, "bools"));
             EXPECT_TRUE(bools.at(0).prim.as_bool());
             EXPECT_FALSE(bools.at(1).prim.as_bool());
             EXPECT_EQ(v.arr(view::mem(c, "sbytes")).at(4).prim.as_int(), 4);
             // raw_at<T> reads the element directly as T, so T has to match the array's element
             // type; at() gives a value that carries its own type.
             EXPECT_EQ(v.arr(view::mem(c, "ints")).raw_at<std::int32_t>(4), 4);
             EXPECT_EQ(v.arr(view::mem(c, "ulongs")).at(3).prim.as_uint(), 3u);
             EXPECT_EQ(v.arr(view::mem(c, "floats")).raw_at<float>(1), 11.827f);
             // Written as a subtraction so that the expected value is rounded the same way; the
             // literal 6.29 might differ in its last bit.
             EXPECT_EQ(v.arr(view::mem(c, "doubles")).raw_at<double>(2), 8.29 - 2);
             // The file holds the decimals with 11 fraction digits.
             EXPECT_EQ(v.arr(view::mem(c, "decimals")).items[0].prim.text(), "100.10101010101");
             EXPECT_EQ(v.arr(view::mem(c, "decimals")).items[4].prim.text(), "104.10101010101");
             const auto dt = v.arr(view::mem(c, "datetimes")).at(3).prim;
             EXPECT_EQ(dt.ticks(), 1000040);
             EXPECT_EQ(dt.datetime_kind(), 2);
             EXPECT_EQ(v.arr(view::mem(c, "timespans")).at(4).prim.ticks(), 40);
         }},
        {"binary_arrays.dat",
         [](const view& v) {
             const auto& c = v.root();
             const auto& rect = v.arr(view::mem(c, "rect"));
             EXPECT_EQ(rect.shape, binary_array_type::rectangular);
             EXPECT_EQ(rect.lengths, (std::vector<std::int32_t>{5, 5}));
             // Elements lie row after row and each holds 10 * row + column: row 2, column 3 is at
             // 2 * 5 + 3 = 13 and holds 23.
             EXPECT_EQ(rect.raw_at<std::int32_t>(2 * 5 + 3), 23);
             const auto& off = v.arr(view::mem(c, "rectOffset"));
             EXPECT_EQ(off.shape, binary_array_type::rectangular_offset);
             EXPECT_EQ(off.lower_bounds, (std::vector<std::int32_t>{1, 1}));
             // The index counts from 0 whatever the lower bounds say: the last element is at 4 * 5
             // + 4 = 24 and holds 44.
             EXPECT_EQ(off.raw_at<std::int32_t>(4 * 5 + 4), 44);
             const auto& jag = v.arr(view::mem(c, "jagged"));
             EXPECT_EQ(jag.shape, binary_array_type::jagged);
             ASSERT_EQ(jag.size(), 5u);
             for (std::size_t i = 0; i < 5; ++i) {
                 const auto& row = v.arr(jag.items[i]);
                 // Row i has i + 2 elements numbered from 0, so row 0 holds {0, 1} and the last
                 // element of row i equals i + 1.
                 ASSERT_EQ(row.size(), i + 2);
                 EXPECT_EQ(row.raw_at<std::int32_t>(i + 1), static_cast<std::int32_t>(i + 1));
             }
             const auto& single = v.arr(view::mem(c, "singleOffset"));
             EXPECT_EQ(single.shape, binary_array_type::single_offset);
             EXPECT_EQ(single.lower_bounds, (std::vector<std::int32_t>{1}));
             EXPECT_EQ(single.raw_at<std::int32_t>(4), 4);
         }},
        {"empty_string.dat",
         [](const view& v) {
             const auto& c = v.root();
             EXPECT_EQ(c.info->name, "TestData.Entity");
             // str() throws on a null, so this also proves that an empty string is kept as a
             // string object.
             EXPECT_EQ(v.str(view::mem(c, "entityName")), "");
             EXPECT_EQ(view::mem(c, "level").prim.as_int(), 1);
             EXPECT_EQ(view::mem(c, "xp").prim.as_int(), 2);
         }},
        {"game_data.dat",
         [](const view& v) {
             const auto& map = v.cls(view::mem(v.root(), "map"));
             EXPECT_EQ(view::mem(map, "width").prim.as_int(), 10);
             EXPECT_EQ(view::mem(map, "height").prim.as_int(), 10);
             const auto& tiles = v.arr(view::mem(map, "tiles"));
             EXPECT_EQ(tiles.lengths, (std::vector<std::int32_t>{10, 10}));
             // The 10 by 10 grid is one flat list: tile(2, 3) is item 23. The explicit return type
             // keeps the result a reference rather than a copy.
             auto tile = [&](int i, int j) -> const class_object& { return v.cls(tiles.items[i * 10 + j]); };
             EXPECT_LT(v.obj(tiles.items[0]).id, 0);  // structs are written inline with negative ids
             EXPECT_EQ(tile(2, 3).record, record_type::class_with_id);
             // Row, column and expected tile_id. The corners have ids of their own, and the four
             // checks below take one tile from each edge, so swapped rows and columns would be
             // noticed.
             const int corners[4][3] = {{0, 0, 5}, {0, 9, 6}, {9, 0, 7}, {9, 9, 8}};
             for (const auto& k : corners) EXPECT_EQ(view::mem(tile(k[0], k[1]), "tile_id").prim.as_int(), k[2]);
             EXPECT_EQ(view::mem(tile(0, 4), "tile_id").prim.as_int(), 1);
             EXPECT_EQ(view::mem(tile(9, 4), "tile_id").prim.as_int(), 2);
             EXPECT_EQ(view::mem(tile(4, 0), "tile_id").prim.as_int(), 3);
             EXPECT_EQ(view::mem(tile(4, 9), "tile_id").prim.as_int(), 4);
             const auto& list = v.cls(view::mem(v.root(), "entities"));
             EXPECT_TRUE(list.info->system);
             // Only the start is compared, because the full name goes on with the element type.
             EXPECT_EQ(list.info->name.rfind("System.Collections.Generic.List`1", 0), 0u);
             // The list's array is longer than its count: two entries are in use and the slots
             // after them are null, as items[2] shows below.
             EXPECT_EQ(view::mem(list, "_size").prim.as_int(), 2);
             const auto& items = v.arr(view::mem(list, "_items"));
             // The entity is reached once through the map and once through the list, and both ways
             // must lead to one object.
             EXPECT_EQ(items.items[0].ref, view::mem(tile(2, 3), "entity").ref);  // shared by reference
             EXPECT_EQ(items.items[1].ref, view::mem(tile(7, 7), "entity").ref);
             EXPECT_TRUE(items.items[2].is_null());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto data = data_file(c.file);
        auto msg = decode(std::span<const std::uint8_t>(data));
        // Unlike an ASSERT inside a check, this one ends the whole test, since without a message
        // there is nothing to look at.
        ASSERT_TRUE(msg) << msg.message();
        // Turns an exception from the view accessors into a failure for this file, so the
        // remaining files still run.
        try {
            c.check(view{*msg});
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
        // A well-formed message need not hold a machine. read_machine() has to refuse it with a
        // reason instead of returning a half-filled one.
        auto m = read_machine(*msg);
        ASSERT_FALSE(m);
        EXPECT_NE(m.message().find("not a machine"), std::string::npos) << m.message();
        EXPECT_FALSE(message_to_json(*msg)["root"].is_null());
    }
}

// header + body + MessageEnd
std::vector<std::uint8_t> msg(const std::function<void(bytes&)>& body, std::int32_t root = 1) {
    // The root id goes into the header before any object is written, so a case can name one its
    // body never defines, as "root not defined" does with 5.
    bytes b = bytes::header(root);
    body(b);
    return b.end().b;
}

// Records the real files do not carry: SystemClassWithMembers, boxed Char and
// Decimal, string elements in a multi-dimensional BinaryArray, JaggedOffset,
// a library declared between values.
TEST(NrbfDecoder, UntypedSystemClassAndStringGrid) {
    const auto data = msg([](bytes& b) {
        // This record names its four members but gives no types, so each value after it has to be
        // a record that states its own type.
        b.u8(2).i32(1).str("System.Thing").i32(4).str("c").str("d").str("grid").str("rows");  // SystemClassWithMembers
        // 8 introduces a boxed primitive and 3 says Char. A Char has no length prefix: its size
        // follows from the first UTF-8 byte, here two bytes.
        b.u8(8).u8(3).raw("\xC3\xA9");                                                      // Char U+00E9
        // A Decimal travels as length-prefixed text, which is why str() writes it.
        b.u8(8).u8(5).str("-12.5");                                                         // Decimal
        // grid: BinaryArray Rectangular 2x3 of String: "a", 3 nulls, a reference back to "a", "b".
        b.u8(12).i32(9).str("Lib");  // BinaryLibrary before a value
        // Id 2, shape 2 (rectangular), rank 2, lengths 2 and 3, element type 1 (String). This
        // shape carries no lower bounds.
        b.u8(7).i32(2).u8(2).i32(2).i32(2).i32(3).u8(1);
        // Fills the 2 * 3 = 6 slots: "a", a run of three nulls, the reference to object 3, then
        // "b". The run is a single record but takes up three slots.
        b.u8(6).i32(3).str("a").u8(13).u8(3).u8(9).i32(3).u8(6).i32(4).str("b");
        // rows: JaggedOffset, rank 1, lower bound 5, two Int32 arrays, one null.
        b.u8(7).i32(5).u8(4).i32(1).i32(2).i32(5).u8(7).u8(8);
        // The Int32 array with id 6 and the single value 42 takes the first slot, and the null
        // record (10) takes the second.
        b.u8(15).i32(6).i32(1).u8(8).i32(42).u8(10);
    });
    auto m = decode(std::span<const std::uint8_t>(data));
    ASSERT_TRUE(m) << m.message();
    const view v{*m};
    const auto& c = v.root();
    EXPECT_TRUE(c.info->system);
    // The record carries no member types, so the class must not claim to have them.
    EXPECT_FALSE(c.info->has_types);
    EXPECT_EQ(view::mem(c, "c").prim.as_char(), U'\u00e9');
    EXPECT_EQ(view::mem(c, "d").prim.text(), "-12.5");
    const auto& grid = v.arr(view::mem(c, "grid"));
    EXPECT_EQ(grid.lengths, (std::vector<std::int32_t>{2, 3}));
    ASSERT_EQ(grid.size(), 6u);
    EXPECT_EQ(v.str(grid.items[0]), "a");
    // The run of nulls covers items 1 to 3, so this is its last slot; the reference has to land on
    // 4 and not on 2.
    EXPECT_TRUE(grid.items[3].is_null());
    EXPECT_EQ(grid.items[4].ref, grid.items[0].ref);
    EXPECT_EQ(v.str(grid.items[5]), "b");
    const auto& rows = v.arr(view::mem(c, "rows"));
    EXPECT_EQ(rows.shape, binary_array_type::jagged_offset);
    EXPECT_EQ(rows.lower_bounds, (std::vector<std::int32_t>{5}));
    EXPECT_EQ(v.arr(rows.items[0]).raw_at<std::int32_t>(0), 42);
    EXPECT_TRUE(rows.items[1].is_null());
    // The library record stands before the grid, yet it must not be taken as a member's value: it
    // is filed under its id instead.
    EXPECT_EQ(m->libraries.at(9), "Lib");
    const json j = message_to_json(*m);
    EXPECT_EQ(j["root"]["members"]["c"]["value"], "\xC3\xA9");
    // Item 4 is a reference in the message; the JSON shows the text it leads to.
    EXPECT_EQ(j["root"]["members"]["grid"]["items"][4], "a");
}

TEST(NrbfDecoder, MalformedMessagesAreCleanFailures) {
    struct bad {
        const char* name;
        std::vector<std::uint8_t> data;
        // Part of the expected message. Without it, a case could pass by failing for some other
        // cause, such as running out of bytes.
        const char* reason;
    };
    // Some numbers worked through: the string prefix FF FF FF FF 07 stands for 0x7FFFFFFF bytes
    // with three present; dimensions of 0x10000 by 0x10000 multiply to 2^32, which would wrap to 0
    // in 32 bits; and a run of five nulls after one element of a two-element array meets a single
    // free slot.
    const bad cases[] = {
        {"empty input", {}, "message ends"},
        {"not a header", {5, 1, 0, 0, 0}, "not an MS-NRBF message"},
        {"version 2.0", bytes{}.u8(0).i32(1).i32(-1).i32(2).i32(0).end().b, "unsupported format version"},
        {"missing MessageEnd", bytes::header().u8(6).i32(1).str("a").b, "message ends"},
        {"negative array length", msg([](bytes& b) { b.u8(15).i32(1).i32(-1).u8(8); }), "negative array length"},
        {"oversized primitive array", msg([](bytes& b) { b.u8(15).i32(1).i32(0x7fffffff).u8(8); }), "bytes left"},
        {"oversized object array", msg([](bytes& b) { b.u8(16).i32(1).i32(0x7fffffff).u8(10); }),
         "more elements than the message can hold"},
        {"oversized string", msg([](bytes& b) { b.u8(6).i32(1).u8(0xff).u8(0xff).u8(0xff).u8(0xff).u8(7).raw("abc"); }),
         "longer than the"},
        {"length prefix too long", msg([](bytes& b) { b.u8(6).i32(1).repeat(5, [](bytes& x, int) { x.u8(0xff); }); }),
         "string length prefix"},
        {"negative member count", msg([](bytes& b) { b.u8(5).i32(1).str("C").i32(-1); }), "negative member count"},
        {"huge member count", msg([](bytes& b) { b.u8(5).i32(1).str("C").i32(0x10000000); }), "exceeds the bytes left"},
        {"rank 0", msg([](bytes& b) { b.u8(7).i32(1).u8(2).i32(0); }), "invalid array rank 0"},
        {"negative rank", msg([](bytes& b) { b.u8(7).i32(1).u8(0).i32(-3); }), "invalid array rank -3"},
        {"dimensions overflow", msg([](bytes& b) { b.u8(7).i32(1).u8(2).i32(2).i32(0x10000).i32(0x10000).u8(0).u8(8); }),
         "multiply"},
        {"negative dimension", msg([](bytes& b) { b.u8(7).i32(1).u8(2).i32(2).i32(3).i32(-3).u8(0).u8(8); }),
         "negative array length"},
        {"null run longer than its array", msg([](bytes& b) { b.u8(17).i32(1).i32(2).u8(13).u8(3); }),
         "longer than the 2 elements"},
        {"long null run after an element",
         msg([](bytes& b) { b.u8(16).i32(1).i32(2).u8(10).u8(14).i32(5); }), "longer than the 1 elements"},
        {"negative null run", msg([](bytes& b) { b.u8(16).i32(1).i32(2).u8(14).i32(-2); }), "negative null count"},
        {"null run outside an array",
         msg([](bytes& b) { b.u8(5).i32(1).str("C").i32(1).str("m").u8(2).i32(2).u8(13).u8(2); }), "outside an array"},
        {"unknown top-level record", msg([](bytes& b) { b.u8(19); }), "unknown record type 19"},
        {"unknown value record", msg([](bytes& b) { b.u8(16).i32(1).i32(1).u8(255); }), "unknown record type 255"},
        {"header as a value", msg([](bytes& b) { b.u8(16).i32(1).i32(1).u8(0); }), "where a value belongs"},
        {"null at top level", msg([](bytes& b) { b.u8(10); }), "cannot stand at the top level"},
        {"self reference", msg([](bytes& b) { b.u8(16).i32(1).i32(1).u8(9).i32(1); }), "reference cycle"},
        {"two-object cycle",
         msg([](bytes& b) { b.u8(16).i32(1).i32(1).u8(9).i32(2).u8(16).i32(2).i32(1).u8(9).i32(1); }),
         "reference cycle"},
        {"dangling reference", msg([](bytes& b) { b.u8(16).i32(1).i32(1).u8(9).i32(99); }), "does not define"},
        {"root not defined", msg([](bytes& b) { b.u8(6).i32(1).str("x"); }, 5), "root object 5 is not defined"},
        {"duplicate id", msg([](bytes& b) { b.u8(6).i32(1).str("a").u8(6).i32(1).str("b"); }), "defined twice"},
        {"unknown metadata", msg([](bytes& b) { b.u8(1).i32(1).i32(9); }), "not a class read before"},
        {"invalid primitive type", msg([](bytes& b) { b.u8(15).i32(1).i32(1).u8(4); }), "invalid primitive type 4"},
        {"string as primitive", msg([](bytes& b) { b.u8(15).i32(1).i32(1).u8(18); }), "invalid primitive type 18"},
        {"invalid binary type", msg([](bytes& b) { b.u8(5).i32(1).str("C").i32(1).str("m").u8(9); }),
         "invalid binary type 9"},
        {"invalid array type", msg([](bytes& b) { b.u8(7).i32(1).u8(6).i32(1); }), "invalid binary array type 6"},
        {"10,000-deep nesting",
         msg([](bytes& b) { b.repeat(10000, [](bytes& x, int i) { x.u8(16).i32(i + 1).i32(1); }).u8(10); }),
         "nested deeper"},
        {"10,000-long reference chain",
         msg([](bytes& b) {
             // Array i + 1 holds only a reference to object i + 2. The records lie side by side,
             // so the depth appears only when references are followed, while the case before this
             // one nests the arrays inside each other.
             b.repeat(10000, [](bytes& x, int i) { x.u8(16).i32(i + 1).i32(1).u8(9).i32(i + 2); });
             // Gives the last reference a target, so the chain can fail for its depth and not for
             // a missing object.
             b.u8(6).i32(10001).str("end");
         }),
         "nested deeper"},
        {"invalid UTF-8", msg([](bytes& b) { b.u8(6).i32(1).str("ok\xC3\x28"); }), "invalid UTF-8"},
        {"overlong UTF-8", msg([](bytes& b) { b.u8(6).i32(1).str("\xC0\xAF"); }), "invalid UTF-8"},
        {"UTF-8 surrogate", msg([](bytes& b) { b.u8(6).i32(1).str("\xED\xA0\x80"); }), "invalid UTF-8"},
        {"truncated UTF-8", msg([](bytes& b) { b.u8(6).i32(1).str("abcdefgh\xE2\x82"); }), "invalid UTF-8"},
        {"invalid UTF-8 member name", msg([](bytes& b) { b.u8(3).i32(1).str("C").i32(1).str("\xFF").i32(2); }),
         "invalid UTF-8"},
        {"invalid Char", msg([](bytes& b) { b.u8(15).i32(1).i32(1).u8(3).u8(0xFF); }), "invalid UTF-8 in a Char"},
    };
    for (const auto& c : cases) {
        // Adds the case's name to a failure, as the shared checks below would not show which entry
        // was at fault.
        SCOPED_TRACE(c.name);
        auto r = decode(std::span<const std::uint8_t>(c.data));
        ASSERT_FALSE(r);
        EXPECT_NE(r.message().find(c.reason), std::string::npos) << r.message();
        // The overload that takes bytes has to pass the decoder's failure on.
        EXPECT_FALSE(read_machine(std::span<const std::uint8_t>(c.data)));
    }
}

TEST(NrbfDecoder, EveryTruncationIsAFailure) {
    // A small machine that mixes strings, nulls, float and integer arrays and a button with arrays
    // of its own, so the cuts fall inside many kinds of data.
    machine m;
    m.obj_count = 2;
    m.object_tupe = {make_string("root"), nullptr};
    m.obj_pos_x = std::vector<float>{1, 2};
    m.block_id = {nullptr, make_string("0000000000")};
    m.chaild_of = std::vector<std::int32_t>{0, 0};
    m.custom_buttons_count = 1;
    m.buttons = std::vector<CustomButton>{{1, 2, std::vector<std::int32_t>{1}, std::vector<std::int32_t>{1}, 0}};
    for (const auto& file : {write_machine(m), data_file("game_data.dat")}) {
        // The whole file must decode first; otherwise the failures of its prefixes would prove
        // nothing.
        ASSERT_TRUE(decode(std::span<const std::uint8_t>(file)));
        // Runs from the empty prefix to one byte short of the full file, which is left out because
        // it decodes.
        for (std::size_t n = 0; n < file.size(); ++n) {
            // game_data.dat ends exactly at MessageEnd, so every shorter prefix lacks it.
            auto r = decode(std::span<const std::uint8_t>(file.data(), n));
            ASSERT_FALSE(r) << "prefix of " << n << " bytes decoded";
        }
    }
}

// Random damage to valid files never crashes, hangs or leaks; whatever decodes
// also prints.
TEST(NrbfDecoder, MutatedFilesNeverCrash) {
    machine m;
    m.obj_count = 3;
    m.object_tupe = {make_string("root"), nullptr, make_string("cube")};
    m.block_id = {nullptr, nullptr, make_string("0000000000")};
    m.color_r = std::vector<float>{1, 0, 0.5f};
    m.chaild_of = std::vector<std::int32_t>{0, 0, 0};
    m.custom_buttons_count = 2;
    // One button has both arrays and the other has neither, so damage reaches present and absent
    // arrays alike.
    m.buttons = std::vector<CustomButton>{{1, 2, std::vector<std::int32_t>{2}, std::vector<std::int32_t>{1}, 0},
                                          {3, 4, std::nullopt, std::nullopt, 1}};
    // A fixed seed repeats the same damage on each run, so a failure can be reproduced. Adding or
    // removing a draw changes all the edits after it.
    std::mt19937 rng(12345);
    for (const auto& original : {write_machine(m), data_file("game_data.dat"), data_file("binary_arrays.dat")}) {
        for (int round = 0; round < 3000; ++round) {
            // Starts again from the intact file; otherwise damage would pile up over the 3000
            // rounds and soon nothing would get past the header.
            auto file = original;
            // One to four edits: few enough that some files still decode and reach the code behind
            // the decoder.
            const int edits = 1 + static_cast<int>(rng() % 4);
            for (int e = 0; e < edits; ++e) {
                const std::size_t at = rng() % file.size();
                switch (rng() % 3) {
                case 0: file[at] = static_cast<std::uint8_t>(rng()); break;
                // Flips exactly one bit, so the byte always changes, whereas the random byte above
                // may equal the old one.
                case 1: file[at] ^= static_cast<std::uint8_t>(1u << (rng() % 8)); break;
                // Extreme bytes aimed at lengths and counts: as the top byte of an Int32, 0xFF
                // makes it negative and 0x7F makes it huge, so 05 00 00 7F reads as 0x7F000005.
                default: file[at] = (rng() % 2) ? 0xFF : 0x7F; break;
                }
            }
            auto r = decode(std::span<const std::uint8_t>(file));
            // Either outcome of decode() is accepted. A message that does come out may hold odd
            // values, so it is also run through the JSON writer and read_machine(), whose results
            // are ignored: only getting through them counts.
            if (r) {
                (void)message_to_json(*r).dump();
                (void)read_machine(*r);
            }
        }
    }
}

}  // namespace
}  // namespace gy::nrbf
