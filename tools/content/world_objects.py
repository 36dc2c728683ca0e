#!/usr/bin/env python3
"""Writes what stands in the world besides the ground and its trees: castles with cannons of three
sizes, villages of wooden houses with windmills and fences, shooting targets, coins (some laid in
rows along the paths, the rest scattered by the coin scatterer), the music and the birds. Templates go to content/world/objects/, the layout to
content/world/20_objects.json, the level ground under castles and villages to 05_grounds.json. Run after a change and commit what it writes."""
import json
import math
import os
import sys

import blocks

HERE = os.path.dirname(os.path.abspath(__file__))
CONTENT = os.path.join(HERE, "..", "..", "content")
P = blocks.P

STONE, STONE_DARK, STONE_LIGHT = "#c9c1b0", "#9a927f", "#ded6c4"
ROOF, ROOF_DARK = "#c8553d", "#a8432f"
WOOD, WOOD_DARK, PLASTER = "#a8743f", "#7a5230", "#efe2c2"
IRON, GOLD = "#3b3f46", "#f2c230"


def box_collider(size, center=(0, 0, 0), trigger=False):
    c = {"type": "BoxCollider", "size": list(size)}
    if any(center):
        c["center"] = list(center)
    if trigger:
        c["is_trigger"] = True
    return c


def body(mass, kinematic=False):
    b = {"type": "RigidBody", "mass": mass}
    if kinematic:
        b["is_kinematic"] = True
    return b


def piece(name, shape, size, color, pos, rot=(0, 0, 0), mass=1.5, **look):
    """A broken piece: drawn, solid and loose once its building falls."""
    p = P(name, shape, size, color, pos=pos, rot=rot, **look)
    p["components"] += [box_collider(size), body(mass)]
    return p


def pieces(children, name="des"):
    return {"name": name, "active": False, "children": children}


def hit_part(o):
    """A part with a collider of its own passes the shots it takes to the building below it."""
    o["tag"] = "enemy"
    o["components"].append({"type": "mess_trans"})
    return o


# ---- castles ----

def stone_pieces(radius, height, color, rows=3, per_row=6, size=1.3):
    """Blocks of a round tower's wall, ring on ring."""
    out = []
    for r in range(rows):
        y = (r + 0.5) * height / rows
        for i in range(per_row):
            a = math.radians(360.0 * (i + 0.5 * (r % 2)) / per_row)
            out.append(piece("stone", "box", [size, height / rows * 0.95, size * 0.8], color,
                             (round(radius * 0.7 * math.sin(a), 3), round(y, 3), round(radius * 0.7 * math.cos(a), 3)),
                             (0, round(math.degrees(a), 2), 0)))
    return out


def crenels_round(radius, y, count=10):
    return blocks.ring("crenel", count, radius, "box", [0.75, 0.8, 0.5], STONE_LIGHT, y=y)


def cannon_head(y):
    """A medium cannon's turning head with its barrel, and the pieces of both."""
    return hit_part(P("head", "cylinder", [2.4, 0.6, 2.4], WOOD_DARK, pos=(0, y, 0), segments=10,
                      collider=box_collider([2.4, 0.7, 2.4]), children=[
        P("shield", "box", [2.0, 0.8, 0.3], IRON, pos=(0, 0.65, 0.85)),
        {"name": "gun", "position": [0, 0.75, 0], "children": [
            P("barrel", "cylinder", [0.55, 2.2, 0.55], IRON, pos=(0, 0, 1.0), rot=(90, 0, 0), segments=10),
            P("muzzle_ring", "cylinder", [0.75, 0.3, 0.75], "#2a2d33", pos=(0, 0, 2.05), rot=(90, 0, 0), segments=10),
            P("breech", "sphere", [0.8, 0.8, 0.8], IRON, pos=(0, 0, -0.1), segments=10),
            {"name": "point", "position": [0, 0, 2.5]},
            pieces([piece("barrel_piece", "cylinder", [0.55, 1.1, 0.55], IRON, (0, 0, 0.5), (90, 0, 0), 2),
                    piece("barrel_piece", "cylinder", [0.55, 1.1, 0.55], IRON, (0, 0, 1.6), (90, 0, 0), 2)]),
        ]},
        pieces([piece("plank", "box", [2.2, 0.3, 0.75], WOOD_DARK, (0, 0, z), (0, 0, 0), 1) for z in (-0.75, 0, 0.75)]),
    ]))


def tower(name, height=9.0, radius=2.4):
    """A tall round corner tower with a pointed red roof and a flag."""
    children = [
        P("plinth", "cylinder", [radius * 2 + 0.8, 2.0, radius * 2 + 0.8], STONE_DARK, pos=(0, -0.4, 0), segments=12),
        P("wall", "cylinder", [radius * 2, height, radius * 2], STONE, pos=(0, height / 2, 0), segments=12),
        P("rim", "cylinder", [radius * 2 + 0.5, 0.5, radius * 2 + 0.5], STONE_LIGHT, pos=(0, height, 0), segments=12),
        *crenels_round(radius + 0.05, height + 0.6),
        P("window", "box", [0.5, 1.0, 0.2], "#3a3430", pos=(0, height * 0.55, -radius - 0.02)),
        P("window", "box", [0.5, 1.0, 0.2], "#3a3430", pos=(0, height * 0.55, radius + 0.02)),
        P("roof", "cone", [radius * 2 + 0.9, 3.6, radius * 2 + 0.9], ROOF, pos=(0, height + 1.9, 0), segments=12),
        P("pole", "cylinder", [0.1, 1.6, 0.1], "#5a5a5a", pos=(0, height + 4.3, 0)),
        P("flag", "box", [1.0, 0.6, 0.05], "#2f6fd1", pos=(0.5, height + 4.7, 0)),
        pieces(stone_pieces(radius, height, STONE)),
    ]
    return {"name": name, "tag": "enemy", "components": [
        {"type": "castle_destroyer", "energy": 10, "money": 5},
        box_collider([radius * 2, height + 1, radius * 2], (0, (height + 1) / 2, 0))], "children": children}


def bastion(name, radius=1.9, height=1.2):
    """A low round gun tower before the walls: its medium cannon turns to a machine that comes
    near and fires when it has it in its line of fire (the barrel goes at most 3 degrees down, so
    the gun sits low)."""
    children = [
        P("base", "cylinder", [radius * 2, height + 1.0, radius * 2], STONE_DARK, pos=(0, (height - 1.0) / 2, 0), segments=12),
        P("rim", "cylinder", [radius * 2 + 0.4, 0.35, radius * 2 + 0.4], STONE_LIGHT, pos=(0, height, 0), segments=12),
        *crenels_round(radius + 0.05, height + 0.45, 8),
        cannon_head(height + 0.35),
        pieces(stone_pieces(radius, height, STONE_DARK, rows=1, per_row=6, size=1.2)),
    ]
    return {"name": name, "tag": "enemy", "components": [
        {"type": "castle_destroyer", "energy": 10, "money": 5},
        box_collider([radius * 2, height + 0.7, radius * 2], (0, (height + 0.7) / 2, 0)),
        {"type": "cannon_enemy", "medium": True, "bullet": "template:enemy_ball",
         "fire": "template:cannon_flash", "shoot_sound": "cannon_shot", "shot_time": 1.6},
        {"type": "AudioSource", "volume": 0.7}], "children": children}


def wall(name, length, height=5.5, small_cannon=False):
    """A straight curtain wall along x with crenels; with a small cannon a fixed gun looks out
    of its front (+z)."""
    n = max(2, int(length / 1.6))
    crenels = [P("crenel", "box", [0.8, 0.8, 0.6], STONE_LIGHT,
                 pos=(round(-length / 2 + (i + 0.5) * length / n, 3), height + 0.4, 0.55)) for i in range(n)]
    chunks = []
    cols = max(2, int(length / 2.5))
    for i in range(cols):
        for j in range(2):
            chunks.append(piece("stone", "box", [length / cols * 0.95, height / 2 * 0.95, 1.4], STONE,
                                (round(-length / 2 + (i + 0.5) * length / cols, 3), round((j + 0.5) * height / 2, 3), 0)))
    children = [P("wall", "box", [length, height, 1.6], STONE, pos=(0, height / 2, 0)),
                P("walk", "box", [length, 0.3, 2.0], STONE_LIGHT, pos=(0, height, 0)),
                P("footing", "box", [length + 0.4, 1.6, 2.2], STONE_DARK, pos=(0, -0.3, 0)),
                *crenels, pieces(chunks)]
    comps = [{"type": "castle_destroyer", "energy": 10, "money": 5},
             box_collider([length, height + 0.8, 1.6], (0, (height + 0.8) / 2, 0))]
    if small_cannon:
        comps += [{"type": "cannon_enemy", "medium": False, "litle": True, "bullet": "template:enemy_ball",
                   "fire": "template:cannon_flash", "shoot_sound": "cannon_shot", "shot_time": 1.2},
                  {"type": "AudioSource", "volume": 0.6}]
        # The port sits low, where a machine driving along the wall crosses its line of fire.
        children += [P("gun", "cylinder", [0.45, 1.6, 0.45], IRON, pos=(0, 1.3, 1.3), rot=(90, 0, 0), segments=10),
                     P("port", "box", [1.2, 1.2, 0.1], "#3a3430", pos=(0, 1.3, 0.81)),
                     {"name": "point", "position": [0, 1.3, 2.4]}]
    return {"name": name, "tag": "enemy", "components": comps, "children": children}


def gatehouse(name, width=7.0, height=7.5):
    """A square gate tower with a big cannon of three barrels over its arch."""
    barrels = []
    for i, x in enumerate((-1.8, 0, 1.8)):
        # Tipped a little down, so the balls rain on the approach to the gate.
        barrels.append({"name": "barrel_%d" % i, "position": [x, 2.2, 2.2], "rotation": [2, 0, 0], "children": [
            P("tube", "cylinder", [0.6, 2.0, 0.6], IRON, pos=(0, 0, 0.4), rot=(90, 0, 0), segments=10),
            {"name": "point", "position": [0, 0, 1.8]}]})
    chunks = [piece("stone", "box", [2.2, 2.3, 2.2], STONE, (x, y, z))
              for x in (-2.3, 0, 2.3) for y in (1.2, 3.7, 6.2) for z in (-1.2, 1.2)]
    return {"name": name, "tag": "enemy", "components": [
        {"type": "castle_destroyer", "energy": 16, "money": 12},
        box_collider([width, height + 1, 4.2], (0, (height + 1) / 2, 0)),
        {"type": "cannon_enemy", "medium": False, "big": True, "bullet": "template:enemy_ball",
         "fire": "template:cannon_flash", "shoot_sound": "cannon_shot"},
        {"type": "AudioSource", "volume": 0.6}], "children": [
        P("keep", "box", [width, height, 4.2], STONE, pos=(0, height / 2, 0)),
        P("arch", "box", [2.4, 1.6, 4.3], "#4a3a2c", pos=(0, 4.2, 0)),
        P("band", "box", [width + 0.3, 0.5, 4.5], STONE_LIGHT, pos=(0, height, 0)),
        *[P("crenel", "box", [0.9, 0.9, 0.6], STONE_LIGHT, pos=(x, height + 0.7, 1.8)) for x in (-2.9, -1.45, 0, 1.45, 2.9)],
        P("banner", "box", [1.4, 2.4, 0.08], "#2f6fd1", pos=(0, height * 0.8, 2.15)),
        {"name": "barrels", "children": barrels},
        pieces(chunks)]}


def castle(name, size=18.0):
    """Four tall towers joined by walls (two with small cannons), the gatehouse with its big
    cannon in the front (+z) wall and two gun bastions before it. The castle stands on a level
    plateau (a clearing), where a machine that has climbed up fights it at the guns' height."""
    h = size / 2
    parts = [
        dict(tower("tower_nw"), position=[-h, 0, h]),
        dict(tower("tower_ne"), position=[h, 0, h]),
        dict(tower("tower_sw"), position=[-h, 0, -h]),
        dict(tower("tower_se"), position=[h, 0, -h]),
        dict(bastion("bastion_l"), position=[-6.5, 0, h + 6]),
        dict(bastion("bastion_r"), position=[6.5, 0, h + 6]),
        dict(wall("wall_west", size - 4), position=[-h, 0, 0], rotation=[0, 270, 0]),
        dict(wall("wall_east", size - 4, small_cannon=True), position=[h, 0, 0], rotation=[0, 90, 0]),
        dict(wall("wall_back", size - 4, small_cannon=True), position=[0, 0, -h], rotation=[0, 180, 0]),
        dict(wall("wall_front_l", (size - 11) / 2), position=[-(size + 3) / 4 - 0.6, 0, h]),
        dict(wall("wall_front_r", (size - 11) / 2), position=[(size + 3) / 4 + 0.6, 0, h]),
        dict(gatehouse("gatehouse"), position=[0, 0, h]),
        P("yard", "cylinder", [size - 2, 0.3, size - 2], "#b8a98a", pos=(0, 0.05, 0), segments=16),
    ]
    return {"name": name, "children": parts}


def cannon_flash():
    """The flash and smoke at a cannon's muzzle; it clears itself away."""
    return {"name": "cannon_flash", "components": [
        {"type": "ParticleSystem", "looping": False, "play_on_awake": True, "duration": 0.08, "max_particles": 40,
         "start_lifetime": 0.5, "lifetime_spread": 0.3, "start_speed": 4, "speed_spread": 0.5, "start_size": 0.7,
         "size_spread": 0.4, "start_color": "#ffc060", "rate_over_time": 400, "shape_angle": 18, "end_size": 2.2,
         "world_space": True, "tint": [0.6, 0.45, 0.3, 0.5], "seed": 4},
        {"type": "time_destrucor", "timer": 0.8}]}


# ---- villages ----

def house(name="house"):
    """A wooden house with a plastered front, a gabled roof and a chimney. It catches fire, or
    two hits blow it apart into its walls and roof."""
    w, d, hgt = 4.4, 5.6, 3.2
    roof_run = w / 2 / math.cos(math.radians(35)) + 0.35
    children = [
        P("walls", "box", [w, hgt, d], PLASTER, pos=(0, hgt / 2, 0)),
        P("sill", "box", [w + 0.3, 0.4, d + 0.3], WOOD_DARK, pos=(0, 0.1, 0)),
        P("beam_l", "box", [0.25, hgt, 0.25], WOOD_DARK, pos=(-w / 2, hgt / 2, -d / 2)),
        P("beam_r", "box", [0.25, hgt, 0.25], WOOD_DARK, pos=(w / 2, hgt / 2, -d / 2)),
        P("beam_l2", "box", [0.25, hgt, 0.25], WOOD_DARK, pos=(-w / 2, hgt / 2, d / 2)),
        P("beam_r2", "box", [0.25, hgt, 0.25], WOOD_DARK, pos=(w / 2, hgt / 2, d / 2)),
        P("door", "box", [1.0, 1.9, 0.12], WOOD, pos=(0, 0.95, d / 2 + 0.02)),
        P("window_l", "box", [0.8, 0.8, 0.12], "#6fb4e0", pos=(-1.3, 1.9, d / 2 + 0.02)),
        P("window_r", "box", [0.8, 0.8, 0.12], "#6fb4e0", pos=(1.3, 1.9, d / 2 + 0.02)),
        P("window_side", "box", [0.12, 0.8, 0.9], "#6fb4e0", pos=(w / 2 + 0.02, 1.9, 0)),
        P("gable_f", "wedge", [w, w / 2 * math.tan(math.radians(35)), 0.2], PLASTER, pos=(0, hgt, d / 2 - 0.1)),
        P("gable_b", "wedge", [w, w / 2 * math.tan(math.radians(35)), 0.2], PLASTER, pos=(0, hgt, -d / 2 + 0.1)),
        P("roof_l", "box", [roof_run, 0.22, d + 0.7], ROOF, pos=(-w / 4, hgt + 0.85, 0), rot=(0, 0, 35)),
        P("roof_r", "box", [roof_run, 0.22, d + 0.7], ROOF_DARK, pos=(w / 4, hgt + 0.85, 0), rot=(0, 0, -35)),
        P("chimney", "box", [0.6, 1.6, 0.6], "#8b5a44", pos=(1.1, hgt + 1.6, -1.2)),
        {"name": "fire", "position": [0, hgt + 0.6, 0], "rotation": [-90, 0, 0], "components": [
            {"type": "ParticleSystem", "looping": True, "play_on_awake": False, "max_particles": 300,
             "start_lifetime": 1.1, "lifetime_spread": 0.4, "start_speed": 2.5, "speed_spread": 0.5,
             "start_size": 1.3, "size_spread": 0.4, "start_color": "#ff8a2a", "rate_over_time": 60,
             "shape_angle": 25, "shape_radius": 1.8, "end_size": 0.3, "velocity_over_lifetime": [0, 1.5, 0],
             "tint": [0.7, 0.4, 0.2, 0.5], "seed": 9}]},
        pieces([
            piece("wall_piece", "box", [w, hgt / 2, 0.3], PLASTER, (0, hgt / 4, d / 2), mass=1),
            piece("wall_piece", "box", [w, hgt / 2, 0.3], PLASTER, (0, hgt * 0.75, d / 2), mass=1),
            piece("wall_piece", "box", [w, hgt, 0.3], PLASTER, (0, hgt / 2, -d / 2), mass=1.5),
            piece("wall_piece", "box", [0.3, hgt, d / 2], PLASTER, (-w / 2, hgt / 2, d / 4), mass=1),
            piece("wall_piece", "box", [0.3, hgt, d / 2], PLASTER, (-w / 2, hgt / 2, -d / 4), mass=1),
            piece("wall_piece", "box", [0.3, hgt, d], PLASTER, (w / 2, hgt / 2, 0), mass=1.5),
            piece("roof_piece", "box", [roof_run, 0.22, d / 2], ROOF, (-w / 4, hgt + 0.85, d / 4), (0, 0, 35), 0.8),
            piece("roof_piece", "box", [roof_run, 0.22, d / 2], ROOF, (-w / 4, hgt + 0.85, -d / 4), (0, 0, 35), 0.8),
            piece("roof_piece", "box", [roof_run, 0.22, d + 0.7], ROOF_DARK, (w / 4, hgt + 0.85, 0), (0, 0, -35), 1.2),
            piece("beam", "box", [0.25, hgt, 0.25], WOOD_DARK, (-w / 2, hgt / 2, -d / 2), mass=0.4),
            piece("beam", "box", [0.25, hgt, 0.25], WOOD_DARK, (w / 2, hgt / 2, d / 2), mass=0.4),
        ]),
    ]
    return {"name": name, "tag": "enemy", "components": [
        {"type": "wood_house", "energy": 2, "money": 10},
        box_collider([w, hgt + 1.8, d], (0, (hgt + 1.8) / 2, 0)),
        {"type": "AudioSource", "clip": "fire_burning", "loop": True, "volume": 0.35}], "children": children}


def windmill(name):
    """A windmill whose sails turn slowly: a spinning decoration."""
    sails = [P("sail", "box", [0.5, 4.2, 0.08], "#f4efe2", pos=(0, 2.2, 0), rot=(0, 0, 0)),
             P("spar", "box", [0.12, 4.4, 0.12], WOOD_DARK, pos=(0, 2.2, -0.05))]
    arms = [{"name": "arm", "rotation": [0, 0, a], "children": sails} for a in (0, 90, 180, 270)]
    return {"name": name, "children": [
        P("base", "cylinder", [3.4, 5.5, 3.4], PLASTER, pos=(0, 2.75, 0), segments=10,
          collider=box_collider([3.0, 5.5, 3.0])),
        P("cap", "cone", [3.8, 2.0, 3.8], ROOF, pos=(0, 6.5, 0), segments=10),
        P("door", "box", [0.9, 1.7, 0.1], WOOD, pos=(0, 0.85, 1.68)),
        P("hub", "cylinder", [0.6, 0.6, 0.6], WOOD_DARK, pos=(0, 5.6, 1.95), rot=(90, 0, 0)),
        {"name": "sails", "position": [0, 5.6, 2.3], "components": [{"type": "rotator", "speed": [0, 0, 35]}],
         "children": arms},
    ]}


def fence(name, where, length=10.0):
    """A fence whose boards hang on joints to its posts: a hard crash next to it knocks them loose.
    `where` is the fence's path from the scene's root (the boards name their posts by it)."""
    xs = [round(-length / 2 + i * 2.5, 2) for i in range(int(length / 2.5) + 1)]
    posts = []
    for i, x in enumerate(xs):
        p = P("post_%d" % i, "box", [0.25, 1.4, 0.25], WOOD_DARK, pos=(x, 0.7, 0), collider=box_collider([0.25, 1.4, 0.25]))
        p["components"].append(body(2, kinematic=True))
        posts.append(p)
    boards = []
    for i in range(len(xs) - 1):
        x = round(-length / 2 + (i + 0.5) * 2.5, 2)
        for y in (0.45, 1.05):
            b = P("board", "box", [2.4, 0.22, 0.08], WOOD, pos=(x, y, 0.17))
            b["components"] += [box_collider([2.4, 0.22, 0.08]), body(0.3),
                                {"type": "FixedJoint", "connected_body": "path:%s/post_%d" % (where, i)},
                                {"type": "DamageHit"}]
            boards.append(b)
    return {"name": name, "children": posts + boards}


def village(name, houses, mill=None, fences=()):
    """Houses around a green, a windmill and fences; positions are relative to the village."""
    ch = [dict(house("house_%d" % (i + 1)), position=list(p), rotation=[0, r, 0]) for i, (p, r) in enumerate(houses)]
    if mill:
        ch.append(dict(windmill("windmill"), position=list(mill)))
    ch += [dict(fence("fence_%d" % i, "world/decor/%s/fence_%d" % (name, i)), position=list(p), rotation=[0, r, 0])
           for i, (p, r) in enumerate(fences)]
    return {"name": name, "children": ch}


# ---- targets, coins ----

def target():
    """A round target on two legs: the first hit pays 1 and it falls over and apart."""
    rings = [("#f7f3ea", 1.6), ("#d8322a", 1.25), ("#f7f3ea", 0.9), ("#d8322a", 0.55), (GOLD, 0.22)]
    faces = [P("ring", "cylinder", [d, 0.04 + 0.01 * i, d], c, pos=(0, 0, -0.06 - 0.005 * i), rot=(90, 0, 0), segments=24)
             for i, (c, d) in enumerate(rings)]
    board = P("board", "cylinder", [1.7, 0.12, 1.7], WOOD, pos=(0, 1.75, 0.05), rot=(86, 0, 0), segments=24,
              children=faces)
    board["components"] += [box_collider([1.6, 0.12, 1.6]), body(1.2, kinematic=True)]
    legs = []
    for x in (-0.55, 0.55):
        leg = P("leg", "box", [0.14, 2.2, 0.14], WOOD_DARK, pos=(x, 1.05, 0.2), rot=(-8, 0, 0))
        leg["components"] += [box_collider([0.14, 2.2, 0.14]), body(0.4, kinematic=True)]
        legs.append(leg)
    return {"name": "target", "tag": "enemy", "components": [
        {"type": "mishen"}, box_collider([1.8, 2.8, 0.5], (0, 1.4, 0.05))], "children": [board] + legs}


def coin():
    """A gold coin that turns and glints; the first physics object through it collects it. Only
    its picture turns: the trigger stays put, so the physics never has to move it."""
    return {"name": "coin", "components": [
        {"type": "SphereCollider", "radius": 1.1, "is_trigger": True},
        {"type": "money_take", "money": 1}, {"type": "moneta"}], "children": [
        {"name": "spin", "components": [{"type": "rotator", "speed": [0, 150, 0]}], "children": [
            P("face", "cylinder", [1.2, 0.16, 1.2], GOLD, rot=(90, 0, 0), segments=20, smoothness=0.8,
              emission=[0.35, 0.27, 0.05, 1]),
            P("rim", "cylinder", [0.8, 0.2, 0.8], "#ffd95a", rot=(90, 0, 0), segments=20, smoothness=0.9,
              emission=[0.3, 0.25, 0.06, 1])]}]}


def coin_row(name, start, end, count):
    pts = [[round(start[0] + (end[0] - start[0]) * i / (count - 1), 2), 1.7,
            round(start[1] + (end[1] - start[1]) * i / (count - 1), 2)] for i in range(count)]
    return [{"template": "coin", "name": name, "position": p} for p in pts]


# Where the castles (position, heading) and the villages stand; each has level ground of its own.
CASTLES = {"castle_east": ((138, 0, -44), 250), "castle_west": ((-122, 0, -52), 70)}
VILLAGES = {"village_south": (-36, 0, -62), "village_lake": (-2, 0, 84), "village_east": (60, 0, 45)}


def grounds():
    """Clearings under the castles (a plateau on their hills, wide enough to fight on) and the
    villages; the ground reads them with the other features."""
    out = [{"name": "clearing_" + n, "position": list(p), "components": [{"type": "clearing", "radius": 30}]}
           for n, (p, _) in CASTLES.items()]
    out += [{"name": "clearing_" + n, "position": [p[0] + 3, 0, p[2] + 5], "components": [{"type": "clearing", "radius": 15}]}
            for n, p in VILLAGES.items()]
    return out


TEMPLATES = {"coin": coin(), "target": target(), "house": house(), "cannon_flash": cannon_flash()}


def layout():
    objs = [
        # The castles: one on the eastern hill guarding the ring road, one on the western hill.
        dict(castle("castle_east"), position=list(CASTLES["castle_east"][0]), rotation=[0, CASTLES["castle_east"][1], 0]),
        dict(castle("castle_west", size=16), position=list(CASTLES["castle_west"][0]),
             rotation=[0, CASTLES["castle_west"][1], 0]),
        # Villages along the southern path and by the lake.
        dict(village("village_south", [((0, 0, 0), 20), ((8, 0, 4), 200), ((-6, 0, 9), 110), ((3, 0, 14), 160)],
                     mill=(12, 0, 14), fences=[((-4, 0, -5), 20)]), position=list(VILLAGES["village_south"])),
        dict(village("village_lake", [((0, 0, 0), 300), ((7, 0, -4), 240), ((-3, 0, -8), 0)],
                     mill=(-8, 0, 2), fences=[((6, 0, 5), 330)]), position=list(VILLAGES["village_lake"])),
        dict(village("village_east", [((0, 0, 0), 180), ((7, 0, 1), 150)], fences=[((3, 0, 6), 0)]),
             position=list(VILLAGES["village_east"])),
    ]
    # Shooting targets: a row on the meadow right of the start (the range of dummies is on its
    # left) and a few by the eastern path.
    objs += [{"template": "target", "name": "target", "position": [20 + 3.2 * i, 0, 16], "rotation": [0, 180, 0]}
             for i in range(5)]
    objs += [{"template": "target", "name": "target", "position": p, "rotation": [0, r, 0]}
             for p, r in (([48, 0, -2], 200), ([52, 0, -4], 210), ([74, 0, 3], 190))]
    # Coins laid along the paths out of the start area.
    objs += coin_row("coin", (26, 8), (60, 16), 8)
    objs += coin_row("coin", (-4, -30), (-12, -70), 8)
    objs += coin_row("coin", (10, 28), (26, 70), 8)
    return objs


def extras():
    """Objects outside the ground's decor (not set on the ground): the coin scatterer, the
    music and the birds."""
    return [
        {"name": "coin_scatter", "position": [0, 120, 0], "components": [
            {"type": "money_picker", "money": "template:coin", "count": 80, "radius": 185, "seed": 12}]},
        {"name": "music", "components": [
            {"type": "AudioSource", "clip": "music", "volume": 0.0, "loop": True, "play_on_awake": True},
            {"type": "music"}]},
        {"name": "birds", "components": [
            {"type": "AudioSource", "volume": 0.5}, {"type": "sounds", "clips": ["bird", "bird_high"]}]},
    ]


def main(content=CONTENT):
    out = os.path.join(content, "world")
    os.makedirs(os.path.join(out, "objects"), exist_ok=True)
    for name, t in TEMPLATES.items():
        with open(os.path.join(out, "objects", name + ".json"), "w") as f:
            f.write(json.dumps(blocks.rounded(t), indent=1, ensure_ascii=False) + "\n")
    templates = ["world/objects/%s.json" % n for n in TEMPLATES] + ["weapons/enemy_ball.json"]
    with open(os.path.join(out, "20_objects.json"), "w") as f:
        f.write(json.dumps(blocks.rounded({"templates": templates, "parent": "world/decor", "objects": layout()}),
                           indent=1, ensure_ascii=False) + "\n")
    with open(os.path.join(out, "05_grounds.json"), "w") as f:
        f.write(json.dumps(blocks.rounded({"parent": "world/features", "objects": grounds()}), indent=1,
                           ensure_ascii=False) + "\n")
    with open(os.path.join(out, "21_world_life.json"), "w") as f:
        f.write(json.dumps(blocks.rounded({"templates": ["world/objects/coin.json"], "parent": "world",
                                           "objects": extras()}), indent=1, ensure_ascii=False) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else CONTENT))
