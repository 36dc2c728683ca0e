// The machine file: exact bytes written, reading back, other valid encodings,
// and records the reader refuses.
#include <gtest/gtest.h>

#include <cmath>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "model/nrbf/machine.h"
#include "model/nrbf/machine_file.h"
#include "tests/model/nrbf/byte_builder.h"

namespace gy::nrbf {
namespace {

using test::bytes;

constexpr std::string_view lib_name = "Gearyard, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

// Header, BinaryLibrary and the root's ClassWithMembersAndTypes up to its values.
bytes machine_prefix() {
    bytes b = bytes::header(1);
    b.u8(12).i32(2).str(lib_name);  // BinaryLibrary id 2
    b.u8(5).i32(1).str("machine").i32(16);  // ClassWithMembersAndTypes, id 1
    for (const auto name : machine_member_names) b.str(name);
    // BinaryTypeEnums: Primitive, StringArray, 9 x PrimitiveArray, StringArray, PrimitiveArray, Primitive, Class, Class
    b.u8(0).u8(6).repeat(9, [](bytes& x, int) { x.u8(7); }).u8(6).u8(7).u8(0).u8(4).u8(4);
    // AdditionalInfos: Int32, Single x 9, Int32, Int32, CustomButton[] / 2, Delay[] / 2
    b.u8(8).repeat(9, [](bytes& x, int) { x.u8(11); }).u8(8).u8(8);
    b.str("CustomButton[]").i32(2).str("Delay[]").i32(2);
    b.i32(2);  // LibraryId
    return b;
}

bytes floats(std::int32_t id, std::initializer_list<float> v) {
    bytes b;
    b.u8(15).i32(id).i32(static_cast<std::int32_t>(v.size())).u8(11);  // ArraySinglePrimitive of Single
    for (float f : v) b.f32(f);
    return b;
}

bytes ints(std::int32_t id, std::initializer_list<std::int32_t> v) {
    bytes b;
    b.u8(15).i32(id).i32(static_cast<std::int32_t>(v.size())).u8(8);  // ArraySinglePrimitive of Int32
    for (auto i : v) b.i32(i);
    return b;
}

template <class T>
std::vector<T> vec(std::initializer_list<T> v) {
    return v;
}

// The root body alone with two anchors.
machine root_only() {
    machine m;
    m.obj_count = 3;
    m.object_tupe = {make_string("root"), nullptr, nullptr};
    m.obj_pos_x = m.obj_pos_z = m.obj_rot_x = m.obj_rot_z = vec({0.f, 0.f, 0.f});
    m.obj_pos_y = vec({1.5f, 0.f, 0.f});
    m.obj_rot_y = vec({90.f, 0.f, 0.f});
    m.color_r = vec({0.25f, 0.f, 0.f});
    m.color_g = vec({0.5f, 0.f, 0.f});
    m.color_b = vec({0.75f, 0.f, 0.f});
    m.block_id = {nullptr, nullptr, nullptr};
    m.chaild_of = vec({0, 0, 0});
    return m;
}

// Root, two blocks placed on the same device (one shared id string), two buttons.
machine with_buttons() {
    machine m;
    m.obj_count = 5;
    m.object_tupe = {make_string("root"), nullptr, make_string("cube"), nullptr, make_string("wheel")};
    m.obj_pos_x = vec({0.f, 0.f, 1.f, 0.f, 2.f});
    m.obj_pos_y = m.obj_pos_z = m.obj_rot_x = m.obj_rot_y = m.obj_rot_z = vec({0.f, 0.f, 0.f, 0.f, 0.f});
    m.color_r = m.color_g = m.color_b = vec({1.f, 0.f, 0.5f, 0.f, 0.5f});
    const auto device = make_string("DEV42");
    m.block_id = {nullptr, nullptr, device, nullptr, device};
    m.chaild_of = vec({0, 0, 0, 0, 2});
    m.custom_buttons_count = 2;
    m.buttons.emplace();
    m.buttons->push_back({10.5f, -20.f, vec({2, 4}), vec({1, -1}), 3});
    m.buttons->push_back({0.f, 0.f, vec({4}), vec({0}), 0});
    return m;
}

TEST(NrbfWriter, RootOnlyMachineIsTheExactRecordSequence) {
    bytes e = machine_prefix();
    // Root values: obj_count, then a reference per array in member order (ids 3..14),
    // custom_buttons_count 0, buttons null, delay null.
    e.i32(3);
    for (int id = 3; id <= 14; ++id) e.u8(9).i32(id);
    e.i32(0).u8(10).u8(10);
    // 3: object_tupe, ArraySingleString of 3: "root" (new id 15), then two nulls as ObjectNullMultiple256.
    e.u8(17).i32(3).i32(3).u8(6).i32(15).str("root").u8(13).u8(2);
    e.append(floats(4, {0, 0, 0}))          // obj_pos_x
        .append(floats(5, {1.5f, 0, 0}))    // obj_pos_y
        .append(floats(6, {0, 0, 0}))       // obj_pos_z
        .append(floats(7, {0, 0, 0}))       // obj_rot_x
        .append(floats(8, {90, 0, 0}))      // obj_rot_y
        .append(floats(9, {0, 0, 0}))       // obj_rot_z
        .append(floats(10, {0.25f, 0, 0}))  // color_r
        .append(floats(11, {0.5f, 0, 0}))   // color_g
        .append(floats(12, {0.75f, 0, 0}));  // color_b
    e.u8(17).i32(13).i32(3).u8(13).u8(3);   // 13: block_id, three nulls
    e.append(ints(14, {0, 0, 0}));           // 14: chaild_of
    e.end();
    EXPECT_EQ(write_machine(root_only()), e.b);
}

TEST(NrbfWriter, ButtonsAndSharedStringsFollowFirstReferenceOrder) {
    bytes e = machine_prefix();
    e.i32(5);
    for (int id = 3; id <= 14; ++id) e.u8(9).i32(id);
    e.i32(2).u8(9).i32(15).u8(10);  // custom_buttons_count 2, buttons -> 15, delay null
    // 3: object_tupe: "root" 16, null, "cube" 17, null, "wheel" 18 (single nulls are ObjectNull).
    e.u8(17).i32(3).i32(5);
    e.u8(6).i32(16).str("root").u8(10).u8(6).i32(17).str("cube").u8(10).u8(6).i32(18).str("wheel");
    e.append(floats(4, {0, 0, 1, 0, 2}));
    for (int id = 5; id <= 9; ++id) e.append(floats(id, {0, 0, 0, 0, 0}));
    for (int id = 10; id <= 12; ++id) e.append(floats(id, {1, 0, 0.5f, 0, 0.5f}));
    // 13: block_id: 2 nulls, "DEV42" as new string 19, null, then the same string object by reference.
    e.u8(17).i32(13).i32(5).u8(13).u8(2).u8(6).i32(19).str("DEV42").u8(10).u8(9).i32(19);
    e.append(ints(14, {0, 0, 0, 0, 2}));
    // 15: buttons, BinaryArray Single rank 1 of class CustomButton / library 2; elements -> 20, 21.
    e.u8(7).i32(15).u8(0).i32(1).i32(2).u8(4).str("CustomButton").i32(2);
    e.u8(9).i32(20).u8(9).i32(21);
    // 20: first CustomButton with its metadata; int arrays -> 22, 23.
    e.u8(5).i32(20).str("CustomButton").i32(5);
    e.str("pos_x").str("pos_y").str("objs_indexies").str("directs").str("ico");
    e.u8(0).u8(0).u8(7).u8(7).u8(0);          // Primitive, Primitive, PrimitiveArray x 2, Primitive
    e.u8(11).u8(11).u8(8).u8(8).u8(8).i32(2);  // Single, Single, Int32 x 3, LibraryId 2
    e.f32(10.5f).f32(-20.f).u8(9).i32(22).u8(9).i32(23).i32(3);
    // 21: second CustomButton as ClassWithId using 20's metadata; int arrays -> 24, 25.
    e.u8(1).i32(21).i32(20).f32(0).f32(0).u8(9).i32(24).u8(9).i32(25).i32(0);
    e.append(ints(22, {2, 4})).append(ints(23, {1, -1})).append(ints(24, {4})).append(ints(25, {0}));
    e.end();
    EXPECT_EQ(write_machine(with_buttons()), e.b);
}

TEST(NrbfWriter, NullRunsUseTheShortestNullRecord) {
    // Runs of 1, 2, 255 and 256 nulls, separated by one string each.
    machine m;
    const int n = 1 + 1 + 2 + 1 + 255 + 1 + 256;
    m.obj_count = n;
    std::vector<shared_string> names(n);
    names[1] = make_string("a");
    names[4] = make_string("b");
    names[260] = make_string("c");
    m.object_tupe = names;
    const auto out = write_machine(m);
    bytes e;
    e.u8(17).i32(3).i32(n);
    e.u8(10).u8(6).i32(4).str("a");               // ObjectNull
    e.u8(13).u8(2).u8(6).i32(5).str("b");         // ObjectNullMultiple256 (2)
    e.u8(13).u8(255).u8(6).i32(6).str("c");       // ObjectNullMultiple256 (255)
    e.u8(14).i32(256);                            // ObjectNullMultiple (256)
    e.end();
    ASSERT_GE(out.size(), e.b.size());
    EXPECT_EQ(std::vector<std::uint8_t>(out.end() - static_cast<std::ptrdiff_t>(e.b.size()), out.end()), e.b);
}

TEST(NrbfReader, RoundTripKeepsValuesAndStringIdentity) {
    for (const machine& m : {root_only(), with_buttons(), machine{}}) {
        const auto file = write_machine(m);
        auto back = read_machine(std::span<const std::uint8_t>(file));
        ASSERT_TRUE(back) << back.message();
        EXPECT_TRUE(same_content(m, *back));
        EXPECT_EQ(write_machine(*back), file);  // identity of shared strings survives
    }
    const auto file = write_machine(with_buttons());
    auto back = read_machine(std::span<const std::uint8_t>(file));
    ASSERT_TRUE(back);
    EXPECT_EQ((*back->block_id)[2].get(), (*back->block_id)[4].get());
    EXPECT_EQ(*(*back->block_id)[4], "DEV42");
    ASSERT_EQ(back->buttons->size(), 2u);
    EXPECT_EQ((*back->buttons)[0].directs, vec({1, -1}));
}

// A machine written the way another serializer might: classes without member
// types (every value a record), arrays written inline as ArraySingleObject,
// BinaryArray or BinaryArray with a lower bound, boxed Single values,
// a forward reference to a string defined later, members in another order.
TEST(NrbfReader, AcceptsOtherValidEncodings) {
    bytes b = bytes::header(1);
    b.u8(12).i32(7).str("AnyLibrary");
    b.u8(3).i32(1).str("machine").i32(16);  // ClassWithMembers, no types
    const char* order[16] = {"delay",     "obj_count", "object_tupe", "obj_pos_x", "obj_pos_y", "obj_pos_z",
                             "obj_rot_x", "obj_rot_y", "obj_rot_z",   "color_r",   "color_g",   "color_b",
                             "block_id",  "chaild_of", "buttons",     "custom_buttons_count"};
    for (const char* name : order) b.str(name);
    b.i32(7);
    b.u8(10);                   // delay
    b.u8(8).u8(8).i32(2);       // obj_count: MemberPrimitiveTyped Int32 2
    // object_tupe: ArraySingleObject inline: "root", then a forward reference to string 50.
    b.u8(16).i32(3).i32(2).u8(6).i32(4).str("root").u8(9).i32(50);
    // obj_pos_x: BinaryArray Single rank 1 of Primitive Single.
    b.u8(7).i32(5).u8(0).i32(1).i32(2).u8(0).u8(11).f32(1.f).f32(2.f);
    // obj_pos_y: SingleOffset with lower bound 1.
    b.u8(7).i32(6).u8(3).i32(1).i32(2).i32(1).u8(0).u8(11).f32(3.f).f32(4.f);
    // obj_pos_z: ArraySingleObject of boxed Single values.
    b.u8(16).i32(8).i32(2).u8(8).u8(11).f32(5.f).u8(8).u8(11).f32(6.f);
    for (int i = 0; i < 3; ++i) b.u8(10);  // rotations null
    b.u8(9).i32(20);                       // color_r -> later top-level array
    b.u8(10).u8(10);                       // color_g, color_b null
    // block_id: ArraySingleString with a null run and a reference back to "root".
    b.u8(17).i32(9).i32(2).u8(10).u8(9).i32(4);
    b.u8(15).i32(10).i32(2).u8(8).i32(0).i32(0);  // chaild_of
    // buttons: ArraySingleObject with one ClassWithMembers CustomButton inline.
    b.u8(16).i32(11).i32(1);
    b.u8(3).i32(12).str("CustomButton").i32(5).str("ico").str("pos_x").str("pos_y").str("directs").str("objs_indexies").i32(7);
    b.u8(8).u8(8).i32(9).u8(8).u8(11).f32(7.f).u8(8).u8(11).f32(8.f).u8(10).u8(10);
    b.u8(8).u8(8).i32(1);  // custom_buttons_count
    // Top level: color_r (one element: shorter than obj_count is allowed), the forward string.
    b.u8(15).i32(20).i32(1).u8(11).f32(0.5f);
    b.u8(6).i32(50).str("wheel");
    b.end();

    auto m = read_machine(std::span<const std::uint8_t>(b.b));
    ASSERT_TRUE(m) << m.message();
    EXPECT_EQ(m->obj_count, 2);
    EXPECT_EQ(*(*m->object_tupe)[1], "wheel");
    EXPECT_EQ(*m->obj_pos_x, vec({1.f, 2.f}));
    EXPECT_EQ(*m->obj_pos_y, vec({3.f, 4.f}));
    EXPECT_EQ(*m->obj_pos_z, vec({5.f, 6.f}));
    EXPECT_FALSE(m->obj_rot_x);
    EXPECT_EQ(*m->color_r, vec({0.5f}));
    EXPECT_FALSE(m->color_g);
    EXPECT_EQ((*m->block_id)[0], nullptr);
    EXPECT_EQ((*m->block_id)[1].get(), (*m->object_tupe)[0].get());
    ASSERT_EQ(m->buttons->size(), 1u);
    EXPECT_EQ((*m->buttons)[0].ico, 9);
    EXPECT_EQ((*m->buttons)[0].pos_y, 8.f);
    EXPECT_FALSE((*m->buttons)[0].objs_indexies);
}

TEST(MachineFile, InconsistentRecordsAreRefused) {
    struct bad_case {
        const char* name;
        void (*spoil)(machine&);
        const char* reason;
    };
    const bad_case cases[] = {
        {"negative count", [](machine& m) { m.obj_count = -1; }, "obj_count is negative"},
        {"short names", [](machine& m) { m.object_tupe->pop_back(); }, "object_tupe has 4 elements"},
        {"long positions", [](machine& m) { m.obj_pos_z->push_back(1); }, "obj_pos_z has 6 elements"},
        {"long colours", [](machine& m) { m.color_g->push_back(1); }, "color_g has 6 elements"},
        {"parent out of range", [](machine& m) { (*m.chaild_of)[3] = 5; }, "chaild_of[3] is 5"},
        {"negative parent", [](machine& m) { (*m.chaild_of)[1] = -1; }, "chaild_of[1] is -1"},
        {"button count", [](machine& m) { m.custom_buttons_count = 3; }, "custom_buttons_count is 3"},
        {"buttons missing", [](machine& m) { m.buttons.reset(); }, "there are 0 buttons"},
        {"NaN position", [](machine& m) { (*m.obj_pos_y)[2] = std::nanf(""); }, "obj_pos_y[2] is not a finite number"},
        {"infinite angle", [](machine& m) { (*m.obj_rot_z)[4] = -INFINITY; }, "obj_rot_z[4] is not a finite number"},
        {"NaN colour", [](machine& m) { (*m.color_r)[0] = std::nanf(""); }, "color_r[0] is not a finite number"},
        {"infinite button", [](machine& m) { (*m.buttons)[0].pos_x = INFINITY; }, "buttons[0] has a position that"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        machine m = with_buttons();
        c.spoil(m);
        const auto why = check_machine(m);
        ASSERT_TRUE(why);
        EXPECT_NE(why->find(c.reason), std::string::npos) << *why;
        // The same record in a file is a read failure.
        const auto file = write_machine(m);
        auto back = read_machine(std::span<const std::uint8_t>(file));
        ASSERT_FALSE(back);
        EXPECT_NE(back.message().find(c.reason), std::string::npos) << back.message();
    }
    // A button with more directions than parts reads as it is: its bindings are the scene's to check.
    {
        machine m = with_buttons();
        (*m.buttons)[1].directs->push_back(7);
        EXPECT_FALSE(check_machine(m));
        const auto file = write_machine(m);
        auto back = read_machine(std::span<const std::uint8_t>(file));
        ASSERT_TRUE(back) << back.message();
        EXPECT_EQ((*back->buttons)[1].directs, vec({0, 7}));
    }
    // A colour array shorter than obj_count is fine.
    machine m = with_buttons();
    m.color_b->resize(2);
    EXPECT_FALSE(check_machine(m));
    const auto file = write_machine(m);
    EXPECT_TRUE(read_machine(std::span<const std::uint8_t>(file)));
}

TEST(MachineFile, WrongMemberKindsAreReadFailures) {
    // Swap the references of two root members so that an array has the wrong element type.
    auto file = write_machine(root_only());
    const auto swap_ref = [&](std::int32_t a, std::int32_t b) {
        auto copy = file;
        for (std::size_t i = 0; i + 4 < copy.size(); ++i) {
            if (copy[i] == 9 && copy[i + 1] == a && copy[i + 2] == 0 && copy[i + 3] == 0 && copy[i + 4] == 0) {
                copy[i + 1] = static_cast<std::uint8_t>(b);
                break;
            }
        }
        return copy;
    };
    const struct {
        std::int32_t from, to;
        const char* reason;
    } cases[] = {
        {4, 3, "obj_pos_x[0] is not a Single"},          // pos_x -> the names
        {3, 4, "object_tupe is not an array of strings"},  // names -> floats
        {14, 4, "chaild_of is not an array of Int32"},
        {13, 1, "block_id is not a one-dimensional array"},  // -> the root itself (a cycle)
    };
    for (const auto& c : cases) {
        auto back = read_machine(std::span<const std::uint8_t>(swap_ref(c.from, c.to)));
        ASSERT_FALSE(back) << c.reason;
        if (c.to != 1) EXPECT_NE(back.message().find(c.reason), std::string::npos) << back.message();
        else EXPECT_NE(back.message().find("cycle"), std::string::npos) << back.message();
    }
}

TEST(MachineFile, FilesAreWrittenAtomicallyAndReadBack) {
    const auto dir = std::filesystem::path(testing::TempDir()) / ("nrbf_files_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto path = dir / "temp.rgm";

    ASSERT_TRUE(write_machine_file(path, root_only()));
    ASSERT_TRUE(write_machine_file(path, with_buttons()));  // replaces
    auto back = read_machine_file(path);
    ASSERT_TRUE(back) << back.message();
    EXPECT_TRUE(same_content(*back, with_buttons()));

    machine bad = with_buttons();
    bad.custom_buttons_count = 7;
    EXPECT_FALSE(write_machine_file(path, bad));  // refused, old file kept
    EXPECT_TRUE(read_machine_file(path));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);  // no temp files left

    EXPECT_FALSE(write_machine_file(dir / "missing" / "x.rgm", root_only()));
    auto missing = read_machine_file(dir / "none.rgm");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.message().find("cannot open"), std::string::npos);
    EXPECT_FALSE(read_machine_file(dir));  // a folder
    { std::ofstream(dir / "junk.rgm") << "not a machine"; }
    EXPECT_FALSE(read_machine_file(dir / "junk.rgm"));
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace gy::nrbf
