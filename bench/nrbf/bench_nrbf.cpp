// Writes and reads a 5,000-object machine in a loop and prints objects per
// second and MB per second for each direction (in memory, then through files).
//   bench_nrbf [seconds per measurement, default 1] [folder for the file runs, default /tmp]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "model/nrbf/machine.h"
#include "model/nrbf/machine_file.h"

using namespace gy::nrbf;
using clock_type = std::chrono::steady_clock;

namespace {

constexpr int objects = 5000;

// Roughly what a big machine looks like: blocks with anchors and named
// sub-objects, every block from the same device, a handful of buttons.
machine big_machine() {
    static const char* blocks[] = {"cube", "cube_long", "wheel", "wheel_big", "mech", "thruster", "wing", "gun"};
    static const char* parts[] = {"owheel", "Cube", "spr", "turbina"};
    machine m;
    m.obj_count = objects;
    std::vector<shared_string> names(objects), ids(objects);
    std::vector<float> px(objects), py(objects), pz(objects), rx(objects), ry(objects), rz(objects);
    std::vector<float> cr(objects), cg(objects), cb(objects);
    std::vector<std::int32_t> parent(objects, 0);
    const auto device = make_string("3f2a9c0d81b44e7f");
    names[0] = make_string("root");
    int last_block = 0;
    for (int i = 1; i < objects; ++i) {
        const int kind = i % 3;  // block, anchor, sub-object
        if (kind == 1) {
            names[i] = make_string(blocks[(i / 3) % 8]);
            ids[i] = device;
            parent[i] = last_block;
            last_block = i;
        } else if (kind == 2) {
            names[i] = make_string(parts[(i / 3) % 4]);
            parent[i] = last_block;
        }  // kind 0: anchor, all empty
        if (kind != 0) {
            px[i] = 0.5f * static_cast<float>(i % 37);
            py[i] = 0.25f * static_cast<float>(i % 11);
            pz[i] = -0.5f * static_cast<float>(i % 23);
            ry[i] = 90.f * static_cast<float>(i % 4);
            cr[i] = 0.1f * static_cast<float>(i % 10);
            cg[i] = 0.5f;
            cb[i] = 1.f - cr[i];
        }
    }
    m.object_tupe = std::move(names);
    m.block_id = std::move(ids);
    m.obj_pos_x = px, m.obj_pos_y = py, m.obj_pos_z = pz;
    m.obj_rot_x = rx, m.obj_rot_y = ry, m.obj_rot_z = rz;
    m.color_r = cr, m.color_g = cg, m.color_b = cb;
    m.chaild_of = parent;
    m.buttons.emplace();
    for (int b = 0; b < 12; ++b) {
        CustomButton btn{100.f * b, -50.f, std::vector<std::int32_t>{}, std::vector<std::int32_t>{}, b % 6};
        for (int k = 0; k < 8; ++k) {
            btn.objs_indexies->push_back(1 + 3 * (b * 8 + k));
            btn.directs->push_back(k % 2 ? 1 : -1);
        }
        m.buttons->push_back(std::move(btn));
    }
    m.custom_buttons_count = static_cast<std::int32_t>(m.buttons->size());
    return m;
}

template <class F>
void measure(const char* what, double seconds, std::size_t bytes_each, F&& run) {
    std::size_t rounds = 0;
    const auto start = clock_type::now();
    double elapsed = 0;
    do {
        run();
        ++rounds;
        elapsed = std::chrono::duration<double>(clock_type::now() - start).count();
    } while (elapsed < seconds);
    const double per_second = static_cast<double>(rounds) / elapsed;
    std::printf("%-12s %8zu rounds  %10.0f objects/s  %8.1f MB/s  %8.1f us/file\n", what, rounds,
                per_second * objects, per_second * static_cast<double>(bytes_each) / 1e6, 1e6 / per_second);
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 1.0;
    const std::filesystem::path dir = argc > 2 ? argv[2] : "/tmp";
    const machine m = big_machine();
    if (auto why = check_machine(m)) {
        std::fprintf(stderr, "bench machine is unsound: %s\n", why->c_str());
        return 1;
    }
    const auto file = write_machine(m);
    std::printf("machine: %d objects, %zu buttons, %zu bytes\n", objects, m.buttons->size(), file.size());

    std::size_t sink = 0;
    measure("write", seconds, file.size(), [&] { sink += write_machine(m).size(); });
    measure("read", seconds, file.size(), [&] {
        auto r = read_machine(std::span<const std::uint8_t>(file));
        if (!r) {
            std::fprintf(stderr, "read failed: %s\n", r.message().c_str());
            std::exit(1);
        }
        sink += static_cast<std::size_t>(r->obj_count);
    });

    const auto path = dir / ("bench_nrbf_" + std::to_string(::getpid()) + ".rgm");
    measure("file write", seconds, file.size(), [&] {
        if (!write_machine_file(path, m)) std::exit(1);
    });
    measure("file read", seconds, file.size(), [&] {
        auto r = read_machine_file(path);
        if (!r) std::exit(1);
        sink += static_cast<std::size_t>(r->obj_count);
    });
    std::filesystem::remove(path);
    return sink == 0 ? 1 : 0;
}
