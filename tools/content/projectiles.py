#!/usr/bin/env python3
"""Writes what the guns fire and leave behind (content/weapons/*.json): the bullet, the cannon's
shell, the castles' cannon ball, the explosions and the sparks of a hit, and the target dummy of
the shooting range. The weapon blocks themselves are in blocks.py. Run after a change and commit
the result."""
import json
import os
import sys

import blocks

HERE = os.path.dirname(os.path.abspath(__file__))
CONTENT = os.path.join(HERE, "..", "..", "content")


def burst(name, colour, tint, count, lifetime, speed, size, end_size=1.0, gravity=0.0, angle=180, radius=0.2,
          rise=0.0, duration=0.06, seed=1, position=(0, 0, 0), rotation=(0, 0, 0)):
    """A child object whose particles fly out once, all in the first moments."""
    return {"name": name, "position": list(position), "rotation": list(rotation), "components": [
        {"type": "ParticleSystem", "looping": False, "play_on_awake": True, "duration": duration,
         "max_particles": count + 8, "start_lifetime": lifetime, "lifetime_spread": 0.35,
         "start_speed": speed, "speed_spread": 0.5, "start_size": size, "size_spread": 0.4,
         "start_color": colour, "gravity": gravity, "rate_over_time": count / duration,
         "velocity_over_lifetime": [0, rise, 0], "shape_angle": angle, "shape_radius": radius,
         "end_size": end_size, "fade_out": True, "world_space": True, "tint": tint, "seed": seed}]}


def sound(clip, volume, pitch=1.0):
    return {"type": "AudioSource", "clip": clip, "volume": volume, "pitch": pitch, "play_on_awake": True}


def explosion(name, force, radius, scale, clip, volume, pitch=1.0):
    """A burst: a ball of fire, sparks thrown out and falling, smoke rising after; the push of
    the blast and its boom. It removes itself when the smoke is gone."""
    return {"name": name, "components": [
        {"type": "explosion", "force": force, "radius": radius, "upwards": 1.0, "life": 3.0},
        sound(clip, volume, pitch)],
        "children": [
            burst("fireball", "#ffb040", [0.8, 0.45, 0.15, 0.6], 60, 0.55, 7 * scale, 1.1 * scale, 2.2,
                  radius=0.4 * scale, seed=11),
            burst("sparks", "#fff0a0", [0.8, 0.7, 0.4, 0.6], 40, 0.9, 13 * scale, 0.16 * scale, 0.5, gravity=1.2,
                  seed=12),
            burst("smoke", "#9a9a9a", [0.32, 0.31, 0.3, 0.5], 30, 2.2, 2.5 * scale, 1.4 * scale, 2.6, rise=1.6,
                  radius=0.6 * scale, duration=0.25, seed=13),
        ]}


def sparks():
    """Where a bullet strikes: a spray of icy sparks and a short sharp knock; no push."""
    return {"name": "ice_sparks", "components": [
        {"type": "explosion", "force": 0, "radius": 0, "life": 1.0},
        sound("thud", 0.45, 2.4)],
        "children": [burst("spray", "#d8f4ff", [0.5, 0.7, 0.8, 0.6], 18, 0.35, 6, 0.14, 0.4, gravity=1.0,
                           seed=21),
                     burst("puff", "#e8fbff", [0.45, 0.6, 0.7, 0.5], 6, 0.2, 1.5, 0.5, 1.8, seed=22)]}


def straight_body(trigger):
    """What carries a straight shot: a kinematic body (the code moves it) and its trigger."""
    return [{"type": "RigidBody", "mass": 0.1, "is_kinematic": True, "use_gravity": False}, trigger]


# A bullet moves up to this far between two physics steps (two frames at 60 frames a second):
# its trigger reaches that far back along its path, so it cannot step over a thin target.
BULLET_SPEED = 45


def bullet():
    """The gun's shot: a glowing shard of ice that freezes what it hits."""
    trail = BULLET_SPEED / 30.0 + 0.2
    return {"name": "bullet", "components": [
        {"type": "ice_bullet", "speed": BULLET_SPEED, "damage": 1, "dead_mess": "ClodDead", "need_exp": True,
         "explode": "template:ice_sparks", "life": 2.5},
        *straight_body({"type": "BoxCollider", "is_trigger": True, "size": [0.3, 0.3, trail],
                        "center": [0, 0, -trail / 2 + 0.2]})],
        "children": [blocks.P("tracer", "capsule", [0.1, 0.7, 0.1], "#bff0ff", rot=(90, 0, 0),
                              emission="#6fd8ff")]}


def shell():
    """The cannon's shell: thrown by the blast and falling, it bursts at the first touch."""
    return {"name": "shell", "components": [
        {"type": "ice_bullet", "physics": True, "damage": 2, "dead_mess": "DeadOnParts",
         "explode": "template:explosion", "life": 8},
        {"type": "RigidBody", "mass": 1, "drag": 0.05},
        {"type": "SphereCollider", "is_trigger": True, "radius": 0.22},
        *blocks.mesh("sphere", [0.36, 0.36, 0.36], "#2b2d31", smoothness=0.6)]}


def enemy_ball():
    """An enemy cannon's ball: it flies straight at the machine and knocks a block where it hits."""
    return {"name": "enemy_ball", "components": [
        {"type": "ice_bullet", "enemy": True, "speed": 22, "damage": 1, "explode": "template:explosion_small",
         "life": 5},
        *straight_body({"type": "SphereCollider", "is_trigger": True, "radius": 0.3}),
        *blocks.mesh("sphere", [0.42, 0.42, 0.42], "#1d1f22", smoothness=0.7, emission="#3a1a08")]}


def target_dummy():
    """A straw man on a post with a target on its chest: guns fire at it and it falls when beaten."""
    straw, sack, wood = "#e3c36a", "#c9a76a", "#7a5230"
    return {"name": "target_dummy", "tag": "enemy", "components": [
        {"type": "target_dummy", "energy": 5, "lie_time": 4},
        {"type": "BoxCollider", "size": [0.9, 2.6, 0.6], "center": [0, 1.3, 0]}],
        "children": [
            blocks.P("post", "cylinder", [0.16, 1.2, 0.16], wood, pos=(0, 0.6, 0)),
            blocks.P("base", "cylinder", [0.8, 0.12, 0.8], wood, pos=(0, 0.06, 0)),
            blocks.P("sack", "capsule", [0.75, 1.3, 0.55], sack, pos=(0, 1.5, 0)),
            blocks.P("arms", "cylinder", [0.14, 1.6, 0.14], straw, pos=(0, 1.75, 0), rot=(0, 0, 90)),
            blocks.P("head", "sphere", [0.5, 0.5, 0.5], straw, pos=(0, 2.4, 0)),
            blocks.P("ring", "cylinder", [0.52, 0.04, 0.52], "#f4f4f4", pos=(0, 1.55, 0.29), rot=(90, 0, 0)),
            blocks.P("bull", "cylinder", [0.26, 0.05, 0.26], "#d8322a", pos=(0, 1.55, 0.3), rot=(90, 0, 0)),
        ]}


TEMPLATES = [
    bullet(), shell(), enemy_ball(), sparks(),
    # A rocket's or a shell's burst throws what stands near it; the small one is an enemy ball's.
    explosion("explosion", 2500, 6, 1.0, "explosion", 0.9),
    explosion("explosion_small", 600, 3, 0.55, "thud", 0.8, 0.9),
    target_dummy(),
]


def paths():
    return ["weapons/%s.json" % t["name"] for t in TEMPLATES]


def main(content=CONTENT):
    os.makedirs(os.path.join(content, "weapons"), exist_ok=True)
    for t in TEMPLATES:
        with open(os.path.join(content, "weapons", t["name"] + ".json"), "w") as f:
            f.write(json.dumps(blocks.rounded(t), indent=1, ensure_ascii=False) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else CONTENT))
