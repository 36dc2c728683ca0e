#pragma once
// A machine made to explode, written with the machine file writer: springs on the root, every one
// at the same spot, each with a box on its plate, so the boxes stand inside each other and every
// spring is pushed against its limit the moment play starts. The root's part of the record is
// taken from a machine the game saved; each block's indices follow its template in the content.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "model/nrbf/machine.h"
#include "model/nrbf/machine_file.h"
#include "platform/core/math.h"

namespace gy::test {

inline std::vector<uint8_t> exploding_machine(const std::string& source_dir, int pairs = 40) {
  auto seed = nrbf::read_file(source_dir + "/tools/db/seed/Sprung Buggy.rgm");
  EXPECT_TRUE(seed.ok());
  auto parsed = nrbf::read_machine(std::span<const uint8_t>(seed.value()));
  EXPECT_TRUE(parsed.ok());
  const nrbf::machine& from = parsed.value();
  nrbf::machine m;
  m.object_tupe.emplace();
  for (auto* a : {&m.obj_pos_x, &m.obj_pos_y, &m.obj_pos_z, &m.obj_rot_x, &m.obj_rot_y, &m.obj_rot_z, &m.color_r,
                  &m.color_g, &m.color_b})
    a->emplace();
  m.block_id.emplace();
  m.chaild_of.emplace();
  auto add = [&](nrbf::shared_string name, Vec3 pos, Vec3 rot, int parent) {
    m.object_tupe->push_back(std::move(name));
    m.obj_pos_x->push_back(pos.x);
    m.obj_pos_y->push_back(pos.y);
    m.obj_pos_z->push_back(pos.z);
    m.obj_rot_x->push_back(rot.x);
    m.obj_rot_y->push_back(rot.y);
    m.obj_rot_z->push_back(rot.z);
    for (auto* c : {&m.color_r, &m.color_g, &m.color_b}) (*c)->push_back(0.5f);
    m.block_id->push_back(nullptr);
    m.chaild_of->push_back(parent);
    return static_cast<int>(m.object_tupe->size()) - 1;
  };
  // The root and its anchors: everything before the first block of the saved machine.
  for (size_t i = 0; i < from.object_tupe->size(); ++i) {
    if (i > 0 && (*from.object_tupe)[i]) break;
    add(i == 0 ? (*from.object_tupe)[0] : nullptr, Vec3(0), Vec3(0), 0);
  }
  // One block as its template lays out its objects (depth first; anchors carry no name); returns
  // the index of the object named `mark` in it.
  auto block = [&](const std::string& key, Vec3 pos, int parent, const std::string& mark) {
    std::ifstream f(source_dir + "/content/catalogue/" + key + ".json");
    const nlohmann::json t = nlohmann::json::parse(f);
    int marked = -1;
    std::function<void(const nlohmann::json&, int, bool)> walk = [&](const nlohmann::json& o, int up, bool top) {
      const std::string name = o.value("name", "");
      const bool anchor = name == "joint";
      const int at = add(anchor ? nullptr : nrbf::make_string(name), top ? pos : Vec3(0), top ? Vec3(90, 0, 0) : Vec3(0),
                         anchor ? 0 : up);
      if (name == mark) marked = at;
      if (o.contains("children"))
        for (const auto& c : o["children"]) walk(c, at, false);
    };
    walk(t, parent, true);
    return marked;
  };
  for (int k = 0; k < pairs; ++k) {
    const int plate = block("spring", Vec3(0, 1.2f, 1.0f), 0, "owheel");
    EXPECT_GT(plate, 0) << "the spring's template has its plate";
    block("box", Vec3(0, 1.2f, 1.3f), plate, "");
  }
  m.obj_count = static_cast<int32_t>(m.object_tupe->size());
  EXPECT_FALSE(nrbf::check_machine(m).has_value());
  return nrbf::write_machine(m);
}

}  // namespace gy::test
