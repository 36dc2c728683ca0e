#!/usr/bin/env python3
"""Makes the seed machines of tools/db/seed: NAME.rgm (packed by gearyard-machine) and NAME.jpg.

Usage: make-seed.py [GEARYARD_MACHINE_BINARY] [OUT_DIR]

The machines are small starters built from catalogue blocks around the root body, every block a
child of the root, on the root's anchor grid. When content/temp.rgm (the built-in default
machine) exists, its root position is used, so the seeds line up with what the editor restores.
Pictures are drawn here (an oblique view of the blocks) and encoded with cjpeg.
"""
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.abspath(os.path.join(HERE, "..", "..", ".."))

# Rotation of a block placed on each anchor of the block below it (the anchors' own rotations).
ON = {"+x": (0, 0, 270), "-x": (0, 0, 90), "+y": (0, 0, 0), "-y": (180, 0, 0),
      "+z": (90, 0, 0), "-z": (270, 0, 0)}

COLOURS = {"box": "#c8924a", "plank": "#d9b27c", "metal_box": "#8a9199", "wheel": "#2b2b2e",
           "big_wheel": "#2b2b2e", "rul_wheel": "#3a3a40", "float": "#f2c12e", "hull": "#d94f3d",
           "thruster": "#555a60", "wing": "#e8e8e8", "fan": "#6b8fd6", "gun": "#4a5a3a"}

# name -> list of (block, (x, y, z) in grid steps from the root, anchor side it sits on)
MACHINES = {
    "Seed Buggy": [
        ("box", (0, 0, 1), "+z"), ("box", (0, 0, -1), "-z"),
        ("wheel", (1, 0, 1), "+x"), ("wheel", (-1, 0, 1), "-x"),
        ("wheel", (1, 0, -1), "+x"), ("wheel", (-1, 0, -1), "-x"),
    ],
    "Seed Cannon Cart": [
        ("box", (0, 1, 0), "+y"), ("metal_box", (0, 2, 0), "+y"), ("gun", (0, 3, 0), "+y"),
        ("wheel", (1, 0, 0), "+x"), ("wheel", (-1, 0, 0), "-x"),
    ],
    "Seed Boat": [
        ("hull", (0, 0, 1), "+z"), ("float", (1, 0, 0), "+x"), ("float", (-1, 0, 0), "-x"),
        ("thruster", (0, 0, -1), "-z"),
    ],
    "Seed Flyer": [
        ("box", (0, 0, 1), "+z"), ("wing", (1, 0, 0), "+x"), ("wing", (-1, 0, 0), "-x"),
        ("fan", (0, 1, 0), "+y"), ("thruster", (0, 0, -1), "-z"),
    ],
}


def rgb(hex_colour):
    return tuple(int(hex_colour[i:i + 2], 16) / 255.0 for i in (1, 3, 5))


def root_position(tool):
    default = os.path.join(TOP, "content", "temp.rgm")
    if not os.path.exists(default):
        return (0.0, 0.0, 0.0)
    dump = json.loads(subprocess.run([tool, "dump", default], check=True, capture_output=True).stdout)
    m = dump["machine"]
    return (m["obj_pos_x"][0], m["obj_pos_y"][0], m["obj_pos_z"][0])


def machine_json(blocks, root):
    names, pos, rot, colour, ids = ["root"], [root], [(0, 0, 0)], [(0.8, 0.8, 0.8)], [None]
    for block, (x, y, z), side in blocks:
        names.append(block)
        pos.append((root[0] + x, root[1] + y, root[2] + z))
        rot.append(ON[side])
        colour.append(rgb(COLOURS[block]))
        ids.append("0000000000")
    n = len(names)
    return {
        "obj_count": n, "object_tupe": names,
        "obj_pos_x": [p[0] for p in pos], "obj_pos_y": [p[1] for p in pos], "obj_pos_z": [p[2] for p in pos],
        "obj_rot_x": [r[0] for r in rot], "obj_rot_y": [r[1] for r in rot], "obj_rot_z": [r[2] for r in rot],
        "color_r": [c[0] for c in colour], "color_g": [c[1] for c in colour], "color_b": [c[2] for c in colour],
        "block_id": ids, "chaild_of": [0] * n,
        "custom_buttons_count": 0, "buttons": None, "delay": None,
    }


def picture(blocks, width=200, height=150):
    """An oblique view: sky, ground, and one shaded square per block, far ones first."""
    px = [[(135, 196, 235) if y < height * 0.62 else (92, 170, 70) for _ in range(width)] for y in range(height)]
    cells = [("root", (0, 0, 0))] + [(b, p) for b, p, _ in blocks]
    cells.sort(key=lambda c: (-c[1][2], c[1][1]))
    size = 22
    for block, (x, y, z) in cells:
        colour = rgb(COLOURS.get(block, "#cccccc")) if block != "root" else (0.8, 0.8, 0.8)
        cx = width // 2 + x * size + z * size // 2
        cy = int(height * 0.62) - y * size - z * size // 3
        for dy in range(size):
            for dx in range(size):
                shade = 1.0 if dy > 3 else 1.2
                edge = dx in (0, size - 1) or dy in (0, size - 1)
                xx, yy = cx - size // 2 + dx, cy - size + dy
                if 0 <= xx < width and 0 <= yy < height:
                    c = (0.15, 0.15, 0.15) if edge else tuple(min(1.0, v * shade) for v in colour)
                    px[yy][xx] = tuple(int(v * 255) for v in c)
    header = b"P6 %d %d 255\n" % (width, height)
    return header + bytes(v for row in px for p in row for v in p)


def main():
    tool = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.environ.get("GEARYARD_BUILD_DIR", os.path.join(TOP, "build")), "tools", "gearyard-machine", "gearyard-machine")
    out = sys.argv[2] if len(sys.argv) > 2 else HERE
    root = root_position(tool)
    with tempfile.TemporaryDirectory() as tmp:
        for name, blocks in MACHINES.items():
            source = os.path.join(tmp, "machine.json")
            with open(source, "w") as f:
                json.dump(machine_json(blocks, root), f)
            subprocess.run([tool, "pack", source, os.path.join(out, name + ".rgm")], check=True)
            subprocess.run([tool, "check", os.path.join(out, name + ".rgm")], check=True)
            ppm = os.path.join(tmp, "picture.ppm")
            with open(ppm, "wb") as f:
                f.write(picture(blocks))
            jpg = os.path.join(out, name + ".jpg")
            with open(jpg + ".tmp", "wb") as f:
                subprocess.run(["cjpeg", "-quality", "85", ppm], check=True, stdout=f)
            os.replace(jpg + ".tmp", jpg)
            print("made", name)


if __name__ == "__main__":
    main()
