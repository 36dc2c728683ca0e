#!/usr/bin/env python3
"""Writes the effects of damage (content/effects/*.json): the puff a hit throws off a block, one
for each material, and the cloud and thud of a crash. Run after a change and commit the result."""
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
CONTENT = os.path.join(HERE, "..", "..", "content")


def puff(name, colour, tint, speed, gravity, size, count, pitch, volume):
    """A burst of `count` specks thrown every way, falling, with a knock of the thud clip."""
    return {"name": name, "components": [
        {"type": "ParticleSystem", "looping": False, "play_on_awake": True, "duration": 0.12,
         "max_particles": 64, "start_lifetime": 0.9, "lifetime_spread": 0.4, "start_speed": speed,
         "speed_spread": 0.6, "start_size": size, "size_spread": 0.5, "start_color": colour,
         "gravity": gravity, "rate_over_time": count / 0.12, "shape_angle": 180, "shape_radius": 0.4,
         "end_size": 1.8, "fade_out": True, "world_space": True, "tint": tint, "seed": 3},
        {"type": "AudioSource", "clip": "thud", "volume": volume, "pitch": pitch, "play_on_awake": True}]}


EFFECTS = [
    # Wood: brown splinters thrown out and falling, a dull knock.
    puff("dust_wood", "#a8743a", [0.42, 0.3, 0.18, 0.5], 4.5, 1.2, 0.28, 24, 1.3, 0.7),
    # Metal: grey flakes and sparks, a higher, harder knock.
    puff("dust_metal", "#c8ccd4", [0.45, 0.42, 0.36, 0.5], 6.0, 1.6, 0.18, 20, 1.9, 0.6),
    # Glass: pale blue shards, light and quick.
    puff("dust_glass", "#cfeeff", [0.4, 0.48, 0.52, 0.5], 5.0, 1.4, 0.14, 28, 2.6, 0.5),
    # A crash: a cloud of earth where the machine hit, and a deep thud.
    puff("crash_dust", "#8a6a48", [0.36, 0.3, 0.22, 0.5], 3.5, 0.4, 0.9, 40, 0.8, 1.0),
]


def paths():
    return ["effects/%s.json" % e["name"] for e in EFFECTS]


def main(content=CONTENT):
    os.makedirs(os.path.join(content, "effects"), exist_ok=True)
    for e in EFFECTS:
        with open(os.path.join(content, "effects", e["name"] + ".json"), "w") as f:
            f.write(json.dumps(e, indent=1, ensure_ascii=False) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else CONTENT))
