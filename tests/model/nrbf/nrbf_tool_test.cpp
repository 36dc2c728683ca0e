// The gearyard-machine tool, run as a program.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <vector>

#include "model/nrbf/json.h"
#include "model/nrbf/machine_file.h"

namespace gy::nrbf {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps every byte as stored, which the whole-file comparisons below rely on. A file
// that cannot be opened reads as an empty string.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The process id in the folder name keeps test processes running side by side apart. Tests within
// one process share the name, so SetUp wipes the folder before each of them.
class MachineFileTool : public testing::Test {
protected:
    fs::path dir = fs::path(testing::TempDir()) / ("nrbf_tool_" + std::to_string(::getpid()));
    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the tool with `args`; stdout and stderr go to out.txt and err.txt.
    int run(const std::string& args) {
        // The shell truncates both output files on each run, so out() and err() describe the
        // latest run only. The arguments reach the shell as they are, so paths have to go through
        // q() first.
        const std::string cmd = "'" + std::string(GEARYARD_MACHINE_TOOL) + "' " + args + " >'" +
                                (dir / "out.txt").string() + "' 2>'" + (dir / "err.txt").string() + "'";
        const int status = std::system(cmd.c_str());
        // std::system returns a wait status, not the exit code, so the code has to be extracted. A
        // shell that did not exit normally gives -1, which matches none of the expected codes 0, 1
        // and 2.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string out() { return slurp(dir / "out.txt"); }
    std::string err() { return slurp(dir / "err.txt"); }
    std::string q(const fs::path& p) { return "'" + p.string() + "'"; }
};

TEST_F(MachineFileTool, PackCheckDumpRoundTrip) {
    const fs::path example = NRBF_EXAMPLE_JSON;
    const auto a = dir / "a.rgm", b = dir / "b.rgm", dumped = dir / "a.json";

    ASSERT_EQ(run("pack " + q(example) + " " + q(a)), 0) << err();
    ASSERT_EQ(run("check " + q(a)), 0) << err();
    EXPECT_NE(out().find("6 objects"), std::string::npos) << out();

    ASSERT_EQ(run("dump " + q(a)), 0) << err();
    // The next run empties out.txt before the tool starts, so the dump must be copied aside before
    // it can be packed.
    fs::copy_file(dir / "out.txt", dumped);
    const json doc = json::parse(slurp(dumped));
    EXPECT_EQ(doc["root"]["$class"], "machine");
    EXPECT_EQ(doc["machine"], json::parse(slurp(example)));
    // The two "0000000000" block ids were written as one shared string.
    auto m = read_machine_file(a);
    ASSERT_TRUE(m) << m.message();
    // Comparing pointers shows that both entries are one string object; comparing text would also
    // pass for two equal copies.
    EXPECT_EQ((*m->block_id)[3].get(), (*m->block_id)[5].get());

    // dump -> pack gives the very same file.
    ASSERT_EQ(run("pack " + q(dumped) + " " + q(b)), 0) << err();
    EXPECT_EQ(slurp(a), slurp(b));
}

TEST_F(MachineFileTool, ExtremeFloatsSurviveDumpAndPack) {
    json doc = json::parse(slurp(NRBF_EXAMPLE_JSON));
    const float max = std::numeric_limits<float>::max();
    // Six values, one for each object in the example, because a position array must match
    // obj_count. 16777217 is 2^24 + 1, which has no float of its own and becomes 16777216.
    const std::vector<float> extremes = {max, -max, std::numeric_limits<float>::denorm_min(), -0.0f,
                                         std::numeric_limits<float>::min(), 16777217.0f};
    doc["obj_pos_x"] = json::array();
    for (const float f : extremes) doc["obj_pos_x"].push_back(float_to_json(f));
    { std::ofstream(dir / "extreme.json") << doc.dump(); }
    const auto a = dir / "a.rgm", b = dir / "b.rgm";
    ASSERT_EQ(run("pack " + q(dir / "extreme.json") + " " + q(a)), 0) << err();
    auto m = read_machine_file(a);
    ASSERT_TRUE(m) << m.message();
    for (std::size_t i = 0; i < extremes.size(); ++i) {
        // Bits are compared because -0.0f == 0.0f would hide a lost sign.
        EXPECT_EQ(std::bit_cast<uint32_t>((*m->obj_pos_x)[i]), std::bit_cast<uint32_t>(extremes[i])) << i;
    }
    ASSERT_EQ(run("dump " + q(a)), 0) << err();
    fs::copy_file(dir / "out.txt", dir / "a.json");
    ASSERT_EQ(run("pack " + q(dir / "a.json") + " " + q(b)), 0) << err();
    EXPECT_EQ(slurp(a), slurp(b));

    // Past the largest float by more than half a step is out of range, not infinity.
    for (const char* beyond : {"3.4028236e38", "-3.4028236e38", "1e39"}) {
        // The largest float is about 3.40282347e38 and half its step about 1.0e31. 3.4028236e38
        // lies about 1.3e31 above it, just too far to round back down.
        doc["obj_pos_x"][0] = json::parse(beyond);
        { std::ofstream(dir / "beyond.json") << doc.dump(); }
        EXPECT_EQ(run("pack " + q(dir / "beyond.json") + " " + q(dir / "x.rgm")), 1) << beyond;
        EXPECT_NE(err().find("out of Single range"), std::string::npos) << err();
    }
}

TEST_F(MachineFileTool, FailuresAreOneLineAndNonZero) {
    EXPECT_EQ(run("check " + q(fs::path(NRBF_TESTDATA_DIR) / "game_data.dat")), 1);
    const std::string e = err();
    EXPECT_NE(e.find("not a machine"), std::string::npos) << e;
    EXPECT_EQ(std::count(e.begin(), e.end(), '\n'), 1);
    EXPECT_EQ(run("check " + q(dir / "missing.rgm")), 1);
    EXPECT_EQ(run("dump " + q(dir / "missing.rgm")), 1);

    { std::ofstream(dir / "bad.json") << R"({"obj_count": 1, "object_tupe": null})"; }
    // Exit code 1 means the input was refused, 2 that the command line was wrong.
    EXPECT_EQ(run("pack " + q(dir / "bad.json") + " " + q(dir / "x.rgm")), 1);
    EXPECT_NE(err().find("missing key"), std::string::npos) << err();
    { std::ofstream(dir / "broken.json") << "{"; }
    EXPECT_EQ(run("pack " + q(dir / "broken.json") + " " + q(dir / "x.rgm")), 1);
    // Covers both failed packs above: neither leaves an output file behind.
    EXPECT_FALSE(fs::exists(dir / "x.rgm"));

    // A machine whose numbers are not finite is not a readable machine.
    {
        auto m = machine_from_json(json::parse(slurp(NRBF_EXAMPLE_JSON)));
        ASSERT_TRUE(m);
        (*m->obj_pos_x)[1] = std::nanf("");
        // write_machine encodes without checking the values, whereas write_machine_file refuses an
        // inconsistent machine, so the bytes are saved by hand here.
        const auto bytes = write_machine(*m);
        std::ofstream(dir / "nan.rgm", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                              static_cast<std::streamsize>(bytes.size()));
    }
    EXPECT_EQ(run("check " + q(dir / "nan.rgm")), 1);
    EXPECT_NE(err().find("obj_pos_x[1] is not a finite number"), std::string::npos) << err();

    EXPECT_EQ(run(""), 2);
    EXPECT_EQ(run("frobnicate x"), 2);
    EXPECT_EQ(run("dump"), 2);
    EXPECT_EQ(run("pack only-one"), 2);
    EXPECT_EQ(run("--help"), 0);
    // The help text goes to stdout, unlike the failure messages, which are read from stderr.
    EXPECT_NE(out().find("custom_buttons_count"), std::string::npos);
}

}  // namespace
}  // namespace gy::nrbf
