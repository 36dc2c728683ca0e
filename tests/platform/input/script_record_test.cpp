// Recording a session as a script: the header comes back as it was written, and each frame's
// input lands in the frame it was taken in, with the frame lengths set one frame ahead.
#include "platform/input/script_record.h"

#include <gtest/gtest.h>

namespace gy {
namespace {

TEST(ScriptRecord, TheHeaderReadsBackAsWritten) {
  RecordingHeader h;
  for (int b = 0; b < 256; ++b) h.machine.push_back(static_cast<uint8_t>(255 - b));
  h.machine.push_back(7);  // not a multiple of three
  h.settings = {{"money", true, -90, ""}, {"a key with spaces", false, 0, "text with % and spaces"}, {"empty", false, 0, ""}};
  h.device = "0123456789abcdef";
  h.width = 800;
  h.height = 600;
  ScriptRecorder rec(h);
  rec.begin_frame(1 / 60.0f);
  rec.end_frame();
  const ParsedScript p = parse_script(rec.text());
  ASSERT_TRUE(p.error.empty()) << p.error;
  std::string err;
  auto back = recording_header(p, err);
  ASSERT_TRUE(back) << err;
  EXPECT_EQ(back->machine, h.machine);
  ASSERT_EQ(back->settings.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(back->settings[i].key, h.settings[i].key);
    EXPECT_EQ(back->settings[i].is_int, h.settings[i].is_int);
    EXPECT_EQ(back->settings[i].number, h.settings[i].number);
    EXPECT_EQ(back->settings[i].text, h.settings[i].text);
  }
  EXPECT_EQ(back->device, h.device);
  EXPECT_EQ(back->width, 800);

  // A script without header lines is no recording; a header that does not read says where.
  EXPECT_FALSE(recording_header(parse_script("wait 3\nquit\n"), err));
  EXPECT_FALSE(recording_header(parse_script("wait 1\nmachine AB*D\n"), err));
  EXPECT_NE(err.find("line 2"), std::string::npos) << err;
  EXPECT_FALSE(base64_decode("QUJD="));
  EXPECT_FALSE(base64_decode("QU=D"));
  EXPECT_EQ(base64_decode("QUI="), (std::vector<uint8_t>{'A', 'B'}));
}

TEST(ScriptRecord, EachFramesInputLandsInItsFrame) {
  ScriptRecorder rec(RecordingHeader{});
  Input in;
  rec.attach(in);
  auto frame = [&](float dt) {
    rec.begin_frame(dt);
    in.begin_frame(dt);
    rec.end_frame();
  };
  frame(0.02f);
  in.touch_begin(0, Vec2(10.5f, 1.0f / 3.0f));
  in.key("left shift", true);
  frame(0.02f);
  frame(0.02f);
  frame(0.02f);
  in.touch_end(0, Vec2(11, 2));
  frame(0.03f);
  in.text("a b");
  frame(0.03f);
  const std::string t = rec.text();
  const std::string frames = t.substr(t.find('\n') + 1);
  EXPECT_EQ(frames,
            "wait 1\n"
            "input touch-begin 0 10.5 0.333333343\n"
            "input key-down left%20shift\n"
            "wait 2\n"
            "frametime 0.0299999993\n"
            "wait 1\n"
            "input touch-end 0 11 2\n"
            "wait 1\n"
            "input text a%20b\n"
            "quit\n");
  const ParsedScript p = parse_script(t);
  ASSERT_TRUE(p.error.empty()) << p.error;
  EXPECT_EQ(p.commands[1].event.position.y, 1.0f / 3.0f) << "numbers come back exactly";
}

}  // namespace
}  // namespace gy
