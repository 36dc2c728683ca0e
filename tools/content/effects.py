#!/usr/bin/env python3
"""Writes the effects of damage (content/effects/*.json): the puff a hit throws off a block, one
for each material, the cloud and thud of a crash, a bomb's blast and bang, and the breakable
crate with its splinters. Run after a change and commit the result."""
import json
import math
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
         "end_size": 1.8, "fade_out": True, "world_space": True, "tint": tint, "seed": 3, "alpha_blend": True},
        {"type": "AudioSource", "clip": "thud", "volume": volume, "pitch": pitch, "play_on_awake": True}]}


def burst(colour, tint, speed, size, end_size, count, life, gravity, seed):
    """One quick burst of `count` particles every way (fire, smoke), fading as they go."""
    return {"type": "ParticleSystem", "looping": False, "play_on_awake": True, "duration": 0.1,
            "max_particles": count + 8, "start_lifetime": life, "lifetime_spread": 0.4, "start_speed": speed,
            "speed_spread": 0.5, "start_size": size, "size_spread": 0.4, "start_color": colour, "gravity": gravity,
            "rate_over_time": count / 0.1, "shape_angle": 180, "shape_radius": 0.5, "end_size": end_size,
            "fade_out": True, "world_space": True, "tint": tint, "seed": seed}


def sparks():
    """Where a lightning arc strikes: a spray of blue-white sparks falling away, and a flash."""
    spray = burst("#d8f4ff", [0.35, 0.6, 1.0, 0.8], 7, 0.14, 0.4, 40, 0.6, 1.2, 17)
    flash = burst("#bfe8ff", [0.4, 0.7, 1.0, 0.9], 0.5, 1.6, 2.2, 4, 0.15, 0, 19)
    return {"name": "sparks", "components": [spray], "children": [{"name": "flash", "components": [flash]}]}


def bomb_splash():
    """A bomb going off: a ball of fire, dark smoke rolling up after it and earth thrown high."""
    smoke = burst("#3a3a3a", [0.16, 0.15, 0.14, 0.45], 3.5, 1.4, 3.0, 24, 2.0, -0.08, 5)
    smoke["velocity_over_lifetime"] = [0, 1.5, 0]
    fire = burst("#ff9030", [0.8, 0.32, 0.06, 0.7], 6, 1.1, 2.4, 45, 0.55, -0.05, 9)
    return {"name": "bomb_splash", "components": [fire],
            "children": [{"name": "smoke", "components": [smoke]},
                         {"name": "earth", "components": [burst("#7a5a3a", [0.35, 0.26, 0.16, 0.5], 10, 0.3, 1.2,
                                                                 36, 1.3, 1.8, 13)]}]}


def bomb_sound():
    """The bang of a bomb, played once where it went off."""
    return {"name": "bomb_sound", "components": [
        {"type": "AudioSource", "clip": "bomb", "volume": 1.0, "play_on_awake": True}]}


def crate():
    """A breakable wooden crate: three hits of a goblin's club, or one bomb, and it falls apart."""
    wood, dark = "#c89454", "#8a5a2c"
    planks = [{"name": "plank", "position": [0, y, z], "rotation": [0, 0, 0],
               "components": [{"type": "MeshFilter", "primitive": "box", "size": [1.04, 0.12, 0.08]},
                              {"type": "MeshRenderer", "color": dark}]}
              for y in (-0.3, 0.3) for z in (-0.5, 0.5)]
    return {"name": "crate", "components": [
        {"type": "MeshFilter", "primitive": "box", "size": [1, 1, 1]},
        {"type": "MeshRenderer", "color": wood, "smoothness": 0.1},
        {"type": "BoxCollider", "size": [1, 1, 1]},
        {"type": "RigidBody", "mass": 3},
        {"type": "destroyer", "tupe": 0, "energy": 3, "dust": "template:crate_splinters"}],
        "children": planks + [{"name": "inst_pos", "position": [0, 0.2, 0], "components": []}]}


# The debris layer of the physics (machine/assembly.h): pieces meet the ground but not the machine.
DEBRIS_LAYER = 11


def pieces(name, colour, size, count, smoothness):
    """What a destroyed block breaks into: `count` pieces of its stuff held together only until they
    are made (the holder's `unparenter` lets each go its own way), each thrown off and gone after a
    few seconds (`coll_destroy`)."""
    out = []
    for i in range(count):
        yaw = 360.0 * i / count
        # Spread over the block, each turned its own way, so they fly apart in every direction.
        x, z = 0.25 * math.sin(math.radians(yaw)), 0.25 * math.cos(math.radians(yaw))
        out.append({"name": "piece", "layer": DEBRIS_LAYER, "position": [round(x, 3), 0.1 * (i % 2), round(z, 3)],
                    "rotation": [-30 - 15 * (i % 3), yaw, 20 * (i % 2)], "components": [
                        {"type": "MeshFilter", "primitive": "box", "size": size},
                        {"type": "MeshRenderer", "color": colour, "smoothness": smoothness},
                        {"type": "BoxCollider", "size": size},
                        {"type": "RigidBody", "mass": 3},
                        {"type": "coll_destroy"}]})
    return {"name": name, "components": [{"type": "unparenter"}], "children": out}


def crash_cloud():
    """A crash: a slow cloud of earth that hangs about while the blocks tumble and settle, clods
    thrown up and falling back, and a deep thud."""
    cloud = {"type": "ParticleSystem", "looping": False, "play_on_awake": True, "duration": 0.3,
             "max_particles": 80, "start_lifetime": 2.6, "lifetime_spread": 0.8, "start_speed": 2.2,
             "speed_spread": 0.6, "start_size": 1.4, "size_spread": 0.5, "start_color": "#9a7a56",
             "gravity": -0.03, "rate_over_time": 60 / 0.3, "shape_angle": 70, "shape_radius": 1.2,
             "end_size": 4.0, "fade_out": True, "world_space": True, "tint": [0.4, 0.34, 0.26, 0.5], "seed": 5,
             "alpha_blend": True}
    clods = {"type": "ParticleSystem", "looping": False, "play_on_awake": True, "duration": 0.1,
             "max_particles": 40, "start_lifetime": 1.3, "lifetime_spread": 0.3, "start_speed": 6,
             "speed_spread": 0.5, "start_size": 0.22, "size_spread": 0.5, "start_color": "#5a3f26",
             "gravity": 1.0, "rate_over_time": 30 / 0.1, "shape_angle": 50, "shape_radius": 0.6,
             "end_size": 0.18, "fade_out": True, "world_space": True, "tint": [0.3, 0.22, 0.14, 0.5], "seed": 9,
             "alpha_blend": True}
    # The emitters blow along their forward: turned to blow up.
    up = [270, 0, 0]
    return {"name": "crash_dust", "components": [
        {"type": "AudioSource", "clip": "thud", "volume": 1.0, "pitch": 0.6, "play_on_awake": True}],
        "children": [{"name": "cloud", "position": [0, 0, 0], "rotation": up, "components": [cloud]},
                     {"name": "clods", "position": [0, 0, 0], "rotation": up, "components": [clods]}]}


EFFECTS = [
    # Wood: brown splinters thrown out and falling, a dull knock.
    puff("dust_wood", "#a8743a", [0.42, 0.3, 0.18, 0.5], 4.5, 1.2, 0.28, 24, 1.3, 0.7),
    # Metal: grey flakes and sparks, a higher, harder knock.
    puff("dust_metal", "#c8ccd4", [0.45, 0.42, 0.36, 0.5], 6.0, 1.6, 0.18, 20, 1.9, 0.6),
    # Glass: pale blue shards, light and quick.
    puff("dust_glass", "#cfeeff", [0.4, 0.48, 0.52, 0.5], 5.0, 1.4, 0.14, 28, 2.6, 0.5),
    crash_cloud(),
    # Wood splits into long splinters, metal into flat plates, glass into small shards.
    pieces("splinters_wood", "#b07a3e", [0.08, 0.08, 0.45], 6, 0.1),
    pieces("shards_metal", "#9aa2ad", [0.25, 0.04, 0.2], 5, 0.6),
    pieces("shards_glass", "#cfeeff", [0.12, 0.03, 0.12], 7, 0.95),
    # A breakable crate's planks and splinters flying apart.
    puff("crate_splinters", "#c08a48", [0.5, 0.36, 0.2, 0.6], 6.5, 1.6, 0.42, 30, 1.1, 0.8),
    sparks(),
    bomb_splash(),
    bomb_sound(),
    crate(),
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
