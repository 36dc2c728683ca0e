// Machine files arrive from the shared list and from players' folders. Whatever reads as a machine
// must come back the same when written again, and through its JSON view.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "model/nrbf/json.h"
#include "model/nrbf/machine.h"

namespace {

using namespace gy::nrbf;

// The JSON view writes every NaN as "NaN": their payloads are the one thing it does not keep.
void canonical_nans(std::optional<std::vector<float>>& values) {
  if (!values) return;
  for (float& f : *values) {
    if (std::isnan(f)) f = std::numeric_limits<float>::quiet_NaN();
  }
}

machine without_nan_payloads(machine m) {
  for (auto* a : {&m.obj_pos_x, &m.obj_pos_y, &m.obj_pos_z, &m.obj_rot_x, &m.obj_rot_y, &m.obj_rot_z,
                  &m.color_r, &m.color_g, &m.color_b}) {
    canonical_nans(*a);
  }
  if (m.buttons) {
    for (auto& b : *m.buttons) {
      if (std::isnan(b.pos_x)) b.pos_x = std::numeric_limits<float>::quiet_NaN();
      if (std::isnan(b.pos_y)) b.pos_y = std::numeric_limits<float>::quiet_NaN();
    }
  }
  return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto m = read_machine(std::span<const uint8_t>(data, size));
  if (!m) return 0;
  // A machine that was read is sound, and its own file reads back as the same machine.
  if (check_machine(*m)) std::abort();
  const std::vector<uint8_t> bytes = write_machine(*m);
  const auto again = read_machine(std::span<const uint8_t>(bytes));
  if (!again || !same_content(*m, *again)) std::abort();
  if (write_machine(*again) != bytes) std::abort();
  // The JSON view, also as text, gives back the same machine.
  const json view = machine_to_json(*m);
  const auto from_view = machine_from_json(json::parse(view.dump()));
  if (!from_view || !same_content(without_nan_payloads(*m), *from_view)) std::abort();
  return 0;
}
