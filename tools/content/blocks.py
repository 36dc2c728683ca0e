#!/usr/bin/env python3
"""Writes the block catalogue (content/catalogue/*.json) and the block previews
(content/blocks/*_prewiev.json) from the table below. The JSON files are committed; run this
after changing a block and commit what it writes."""
import json
import math
import os
import sys

import gun_parts

HERE = os.path.dirname(os.path.abspath(__file__))
CONTENT = os.path.join(HERE, "..", "..", "content")

# Component type names of the engine, in one place.
MESH = "MeshRenderer"
BOX = "BoxCollider"
SPHERE = "SphereCollider"

# Anchor placements on a unit cell: where a block placed on it sits and how it is turned so that
# its own "down" faces the block it stands on (Euler degrees: x, y, z).
FACES = {
    "top": ([0, 1, 0], [0, 0, 0]),
    "bottom": ([0, -1, 0], [180, 0, 0]),
    "right": ([1, 0, 0], [0, 0, 270]),
    "left": ([-1, 0, 0], [0, 0, 90]),
    "front": ([0, 0, 1], [90, 0, 0]),
    "back": ([0, 0, -1], [270, 0, 0]),
}
ALL_FACES = ["top", "right", "left", "front", "back", "bottom"]


def anchor(face, scale=1.0):
    pos, rot = FACES[face]
    return {
        "name": "joint",
        "position": [p * scale for p in pos],
        "rotation": rot,
        # A small glowing dot shows the player where a block can go; it sits inside the
        # neighbouring block once that cell is taken, and anchors go when play begins.
        "components": [{"type": BOX, "size": [0.3, 0.3, 0.3], "is_trigger": True},
                       {"type": "MeshFilter", "primitive": "sphere", "size": [0.2, 0.2, 0.2], "segments": 8},
                       {"type": MESH, "color": [0.55, 0.9, 1.0, 1.0], "emission": [0.15, 0.3, 0.4, 1],
                        "cast_shadows": False, "receive_shadows": False}],
    }


def mesh(shape, size, color, center=None, segments=None, smooth=None, emission=None, smoothness=None,
         texture=None):
    """The two components that draw a primitive: its shape and its material."""
    f = {"type": "MeshFilter", "primitive": shape, "size": size}
    if center and any(center):
        f["center"] = center
    if segments is not None:
        f["segments"] = segments
    if smooth is not None:
        f["smooth"] = smooth
    r = {"type": MESH, "color": color}
    if emission is not None:
        r["emission"] = emission
    if smoothness is not None:
        r["smoothness"] = smoothness
    if texture is not None:
        r["texture"] = texture
    return [f, r]


# The preview's colour when the block may be placed; a refused one turns red. A bright, fairly
# solid green that reads as green over grass, sky, water and the machine alike.
GHOST_GREEN = [0.1, 1.0, 0.2, 0.7]


def ghost(shape, size, center=None):
    """A preview's silhouette: see-through flat green, so the machine shows through it."""
    f, _ = mesh(shape, size, None, center)
    return [f, {"type": MESH, "shader": "ghost", "color": GHOST_GREEN, "cast_shadows": False,
                "receive_shadows": False}]


def part(name, shape, size, color, position=(0, 0, 0), rotation=(0, 0, 0), collider=None, tag=None, children=()):
    o = {"name": name, "position": list(position), "rotation": list(rotation),
         "components": mesh(shape, size, color)}
    if collider:
        o["components"].append(collider)
    if tag:
        o["tag"] = tag
    if children:
        o["children"] = list(children)
    return o


def anchor_at(face, position):
    """An anchor on a given spot (blocks bigger or smaller than one cell): placed blocks stand on
    it turned as on the face of that name."""
    a = anchor(face)
    a["position"] = list(position)
    return a


def cell_anchors(faces, cells=((0, 0, 0),), top=1.0, side=0.0, bottom=-1.0):
    """The anchors of a block made of several cells (offsets in whole cells), only on its outer
    faces. `top`, `side` and `bottom` are the heights of the top, side and bottom anchors, so a
    low block can take its neighbours flush."""
    cells = [tuple(c) for c in cells]
    out = []
    for face in faces:
        d = FACES[face][0]
        for c in cells:
            n = (c[0] + d[0], c[1] + d[1], c[2] + d[2])
            if n in cells:
                continue
            y = {"top": top, "bottom": bottom}.get(face, c[1] + side)
            out.append(anchor_at(face, [c[0] + d[0], y, c[2] + d[2]]))
    return out


def P(name, shape, size, color, pos=(0, 0, 0), rot=(0, 0, 0), children=(), tag=None, collider=None, comps=(),
      **look):
    """A sub-object of a block drawn as a primitive; `pos` is in its parent's frame (a block's frame
    has its floor, the face it stands on, at y = -0.5)."""
    o = {"name": name, "position": list(pos), "rotation": list(rot), "components": mesh(shape, size, color, **look)}
    if collider:
        o["components"].append(collider)
    o["components"].extend(comps)
    if tag:
        o["tag"] = tag
    if children:
        o["children"] = list(children)
    return o


def ring(name, count, radius, shape, size, color, y=0.0, tilt=(0, 0), **look):
    """`count` equal parts around the up axis, each turned to face outward (tread lugs, blades)."""
    out = []
    for i in range(count):
        a = 360.0 * i / count
        r = math.radians(a)
        out.append(P(name, shape, size, color, pos=(radius * math.sin(r), y, radius * math.cos(r)),
                     rot=(tilt[0], a, tilt[1]), **look))
    return out


def tyre_collider(diameter, width, segments=20):
    """A wheel's rolling shape: the convex hull of a cylinder about the up axis."""
    r, h = diameter / 2, width / 2
    verts = []
    for i in range(segments):
        a = 2 * math.pi * i / segments
        for y in (-h, h):
            verts.append([round(r * math.sin(a), 4), y, round(r * math.cos(a), 4)])
    return {"type": "MeshCollider", "convex": True, "vertices": verts}


# Wheels turn about their up axis, which is also the way they face on the machine (outward from
# the face they stand on). 400 degrees a second is about as fast as a wheel may spin; every size
# spins at it with the same drive, so a bigger wheel rolls faster (about 3, 4.5, 6.5 and 8 units a
# second from the small to the monster wheel) and, heavier, pulls away more slowly.
WHEEL_SPEED = 400
WHEEL_MASS = {"small_wheel": 0.5, "wheel": 1.0, "big_wheel": 1.5, "monster_wheel": 2.5, "motor_wheel": 1.0}


def drive_wheel(mass=1.0):
    return {"type": "wheel", "axis": [0, 1, 0], "face_axis": [0, 1, 0], "body_mass": mass, "speed": WHEEL_SPEED}


# A steering knuckle turns about the machine's vertical, the left control turning it left.
def steering_hinge(limit=30):
    return {"type": "rull", "machine_axies": [0, -1, 0], "face_axis": [0, 1, 0], "use_limits": True,
            "min_limit": -limit, "max_limit": limit, "speed": 60}


# The gap between a wheel's mount and its tyre, so the tyre spins clear of the machine.
TYRE_GAP = 0.04


def wheel_rim(diameter, width, tyre, rim, lugs=0, lug_color=None):
    """What turns with a wheel, on its moving part: the rim and hub cap on both faces and, on
    rough-ground wheels, lugs around the tread."""
    parts = [P("hub", "cylinder", [diameter * 0.56, width * 1.04, diameter * 0.56], rim, smoothness=0.5),
             P("cap", "cylinder", [diameter * 0.2, width * 1.16, diameter * 0.2], "#e8e8e8", smoothness=0.6)]
    parts += ring("spoke", 5, diameter * 0.17, "box", [diameter * 0.07, width * 1.1, diameter * 0.16], "#f4f4f4")
    if lugs:
        parts += ring("lug", lugs, diameter / 2, "box", [diameter * 0.12, width * 0.92, diameter * 0.09],
                      lug_color or tyre)
    return parts


def wheel_block(key, my_id, cost, free, diameter, width, mount, tyre, rim, mount_color="#555a60", lugs=0,
                silver=False):
    """A wheel: a short axle mount on the floor and the wheel on its end, the axle along the
    block's up axis (on a side anchor, across the machine)."""
    y = -0.5 + mount[1] + TYRE_GAP + width / 2
    return dict(key=key, cat=1, cost=cost, free=free, silver=silver, my_id=my_id, kind=1, shape="box", size=mount,
                color=mount_color, anchors=[], comps=[drive_wheel(WHEEL_MASS[key])],
                parts=[P("owheel", "cylinder", [diameter, width, diameter], tyre, pos=(0, y, 0), tag="wheel",
                         segments=24, smoothness=0.1, collider=tyre_collider(diameter, width),
                         children=wheel_rim(diameter, width, tyre, rim, lugs))])


# The motor wheel: a wheel on a mechanism's servo instead of a free hinge, its own motor turning
# it at the wheels' speed with twice the plain wheel's pull. It spins up at once, so it throws
# smoke "parts" and squeals when it spins on the spot or slides sideways.
def motor_wheel():
    return {"type": "conf_joint_rull", "is_wheel": True, "axies": [0, 1, 0], "face_axis": [0, 1, 0],
            "speed": WHEEL_SPEED, "max_force": 200, "new_mass": 0.5}


def skid_smoke():
    smoke = {"type": "ParticleSystem", "play_on_awake": False, "looping": True, "start_lifetime": 1.2,
             "lifetime_spread": 0.4, "start_speed": 1.2, "speed_spread": 0.5, "start_size": 0.9,
             "size_spread": 0.4, "end_size": 2.6, "shape_angle": 40, "shape_radius": 0.4, "gravity": -0.05,
             "rate_over_time": 90, "max_particles": 140, "start_color": "#f0f0f0", "tint": "#d8d8d8"}
    return {"name": "parts", "position": [0, 0, 0], "rotation": [270, 0, 0], "components": [smoke]}


def motor_wheel_block():
    b = wheel_block("motor_wheel", 40, 60, False, diameter=1.3, width=0.45, mount=[0.5, 0.25, 0.5], tyre="#26262a",
                    rim="#3a8ad0", mount_color="#3a3d42")
    b["comps"] = [motor_wheel(), {"type": "AudioSource", "clip": "skid", "loop": True, "volume": 0,
                                  "play_on_awake": False}]
    smoke = skid_smoke()
    smoke["position"] = list(b["parts"][0]["position"])  # at the tyre
    b["parts"].append(smoke)
    return b


def box_frame(size, bar, color):
    """The twelve edges of a box standing on the floor."""
    sx, sy, sz = size
    cy = -0.5 + sy / 2
    out = []
    for x in (-1, 1):
        for z in (-1, 1):
            out.append(P("frame", "box", [bar, sy, bar], color, pos=(x * (sx - bar) / 2, cy, z * (sz - bar) / 2)))
    for y in (-1, 1):
        for s in (-1, 1):
            out.append(P("frame", "box", [sx, bar, bar], color, pos=(0, cy + y * (sy - bar) / 2, s * (sz - bar) / 2)))
            out.append(P("frame", "box", [bar, bar, sz - 2 * bar], color,
                         pos=(s * (sx - bar) / 2, cy + y * (sy - bar) / 2, 0)))
    return out


# Thrust of the thruster [N]: a car of a few blocks (about 15 kg) gets a brisk push and lifts
# off a slope, two lift a light machine.
THRUST = 150


def thruster(thrust):
    return {"type": "force", "fly_force": thrust}


# The jet is the bigger engine of the silver set.
JET_THRUST = 220


def flame(size=0.75, rate=120):
    """A nozzle's flame "part", blowing out along its forward."""
    # Big, short-lived and warm, so that it reads as fire at the camera's distance and over grass.
    fx = {"type": "ParticleSystem", "play_on_awake": False, "looping": True, "start_lifetime": 0.35,
          "lifetime_spread": 0.35, "start_speed": 8, "speed_spread": 0.2, "start_size": size,
          "size_spread": 0.3, "end_size": 0.35, "shape_angle": 8, "shape_radius": 0.1,
          "rate_over_time": rate, "max_particles": 160, "start_color": "#ff7a30", "tint": "#ff6a20"}
    return fx


def exhaust_smoke(z):
    """The grey smoke "smoke" trailing a nozzle's flame, `z` along the nozzle's forward. Switched
    off in the template (it is none of the machine's saved objects); the thruster switches it on
    when play starts."""
    fx = {"type": "ParticleSystem", "play_on_awake": False, "looping": True, "start_lifetime": 1.4,
          "lifetime_spread": 0.4, "start_speed": 3, "speed_spread": 0.4, "start_size": 0.5, "size_spread": 0.4,
          "end_size": 1.7, "shape_angle": 12, "shape_radius": 0.15, "gravity": -0.05, "rate_over_time": 35,
          "max_particles": 70, "start_color": "#9a9a9a", "tint": "#4a4a4a"}
    return {"name": "smoke", "active": False, "position": [0, 0, z], "rotation": [0, 0, 0], "components": [fx]}


def jet_nozzle():
    """The jet's nozzle "turbina" at its tail, looking backward, with the flame in its mouth."""
    # Only the flame below it: saved machines count every sub-object of the jet.
    return {"name": "turbina", "position": [0, 0.125, -0.95], "rotation": [0, 180, 0], "components": [],
            "children": [{"name": "part", "position": [0, 0, 0.1], "rotation": [0, 0, 0],
                          "components": [flame(0.85, 140)]}, exhaust_smoke(0.9)]}


def nozzle(y):
    """A thruster's nozzle "turbina" at height `y` of the block, looking outward along the block's
    up axis (its forward is that axis; thrust points the other way), with the flame "part" at its
    mouth blowing outward."""
    # Big, short-lived and warm, so that it reads as fire at the camera's distance and over grass.
    flame = {"type": "ParticleSystem", "play_on_awake": False, "looping": True, "start_lifetime": 0.35,
             "lifetime_spread": 0.35, "start_speed": 8, "speed_spread": 0.2, "start_size": 0.75,
             "size_spread": 0.3, "end_size": 0.35, "shape_angle": 8, "shape_radius": 0.1,
             "rate_over_time": 120, "max_particles": 160, "start_color": "#ff7a30", "tint": "#ff6a20"}
    return {"name": "turbina", "position": [0, y, 0], "rotation": [270, 0, 0], "components": [],
            "children": [P("bell", "cone", [0.5, 0.35, 0.5], "#3a3d42", pos=(0, 0, 0.17), rot=(270, 0, 0),
                           segments=20, smoothness=0.7),
                         P("glow", "cylinder", [0.3, 0.03, 0.3], "#ff9a40", pos=(0, 0, 0.02), rot=(90, 0, 0),
                           emission="#ff7a20"),
                         {"name": "part", "position": [0, 0, 0.36], "rotation": [0, 0, 0], "components": [flame]},
                         exhaust_smoke(1.1)]}



# ---- mechanisms: the six-axis blocks and the spring ----
# A lifting arm: the drum turns about the block's x axis, up and down lifting the side it faces,
# within a quarter turn each way. The drive is a servo strong enough to hold a long arm against
# gravity (blocks on a moving part weigh little) but weak enough that an arm pressed against the
# machine stops there: a stronger one fights the contact until the machine is thrown.
HINGE_LIMIT = 90


# The hum of a mechanism's motor, on its moving part: the mechanism tells it its top speed at the
# start of play, and its pitch follows how fast the part turns.
def motor_sound():
    return [{"type": "AudioSource", "clip": "motor", "loop": True, "volume": 0.35}, {"type": "motor_sound"}]


# A lamp's light, on its glass: the headlight lights the way ahead, a tail lamp glows red behind
# (off until the machine drives forward).
def headlight():
    return {"component": "Light", "type": "point", "color": "#fff1c4", "intensity": 1.2, "range": 7}


def tail_light():
    return {"component": "Light", "type": "point", "color": "#ff3a22", "intensity": 1.0, "range": 4,
            "enabled": False}


# Mechanisms hold what they carry through play but give way in a hard crash: the joint breaks at
# this load [N] and the moving part falls off with what stands on it. Its `joint_br` tells the
# machine's root how hard the blow was.
HINGE_BREAK = 3000
PISTON_BREAK = 6000
BREAKS = {"type": "joint_br"}


def servo_hinge():
    return {"type": "conf_joint_rull", "axies": [1, 0, 0], "is_fun": True, "need_invert": True, "speed": 45,
            "use_limit": True, "min_limit_limit": -HINGE_LIMIT, "max_limit_limit": HINGE_LIMIT,
            "max_force": 300, "new_mass": 1, "break_force": HINGE_BREAK}


def drum_collider(diameter, length, segments=16):
    """A drum lying along x: the convex hull of a cylinder about that axis, so it turns without
    ever touching the base below it."""
    r, h = diameter / 2, length / 2
    verts = []
    for i in range(segments):
        a = 2 * math.pi * i / segments
        for x in (-h, h):
            verts.append([x, round(r * math.sin(a), 4), round(r * math.cos(a), 4)])
    return {"type": "MeshCollider", "convex": True, "vertices": verts}


HINGE_DRUM = 0.5  # diameter


def hinge_drum(color="#9cc45a", breaks=False):
    """The hinge's moving part: a drum on the base's top (its own frame is not turned, as the
    assembly gives the moving part the block's rotation), what stands on it standing on its top."""
    y = -0.1 + 0.02 + HINGE_DRUM / 2
    return {"name": "owheel", "position": [0, y, 0], "rotation": [0, 0, 0], "tag": "wheel",
            "components": [drum_collider(HINGE_DRUM, 0.9), *motor_sound(), *([BREAKS] if breaks else [])],
            "children": [P("drum", "cylinder", [HINGE_DRUM, 0.9, HINGE_DRUM], color, rot=(0, 0, 90), segments=20),
                         P("mark", "box", [0.92, 0.08, 0.12], "#e8f4c8", pos=(0, 0.2, 0)),
                         anchor_at("top", [0, HINGE_DRUM / 2 + 0.5, 0])]}


# A tipping hinge: a drum like the hinge's, on a motor that turns it one way while forward is held
# and back the other way, whatever side it stands on (a tipping bed, a ramp, a flipper); it holds
# where it was left. Its part is light, so the motor is kept as gentle as the hinge's servo.
def tipping_hinge():
    return {"type": "rul_vis", "axies": [1, 0, 0], "speed": 45, "force": 300, "use_limits": True,
            "min_limit": -HINGE_LIMIT, "max_limit": HINGE_LIMIT}


# A turret: a disc turning about the block's up axis with forward and back, and on it a drum
# tilting about the disc's x axis with left and right; what stands on the drum turns and tilts.
TURRET_DRUM = 0.4


def turret():
    return {"type": "for_axis", "fx_body_axies": [0, 1, 0], "fy_body_axies": [1, 0, 0], "use_limits": True,
            "min_limit": -HINGE_LIMIT, "max_limit": HINGE_LIMIT}


def turret_parts():
    disc_y = -0.25 + 0.02 + 0.075
    drum_y = 0.075 + 0.02 + TURRET_DRUM / 2
    drum = {"name": "fy_body", "position": [0, drum_y, 0], "rotation": [0, 0, 0], "tag": "wheel",
            "components": [drum_collider(TURRET_DRUM, 0.8)],
            "children": [P("drum", "cylinder", [TURRET_DRUM, 0.8, TURRET_DRUM], "#d0a030", rot=(0, 0, 90), segments=20),
                         P("mark", "box", [0.82, 0.07, 0.1], "#fff2d0", pos=(0, TURRET_DRUM / 2 - 0.03, 0)),
                         anchor_at("top", [0, TURRET_DRUM / 2 + 0.5, 0])]}
    disc = P("fx_body", "cylinder", [0.9, 0.15, 0.9], "#5a6270", pos=(0, disc_y, 0), tag="wheel", segments=24,
             collider={"type": BOX, "size": [0.9, 0.15, 0.9]},
             children=[P("mark", "box", [0.1, 0.17, 0.36], "#d0a030", pos=(0, 0, 0.26)), drum])
    return [disc]


# A piston: the head slides out of the barrel along the block's up axis, up to PISTON_TRAVEL; "up"
# pushes it out on whichever face it stands (need_invert), "down" pulls it back. Travel is held
# by a drive of 1500 N, so the piston pushes what is in its way and stops against what it cannot
# move. Barrel and head together fill one cell, and
# the rod is as long as the travel, so it never leaves the barrel nor pokes out below it.
PISTON_BARREL = 0.7
PISTON_HEAD = 0.3
PISTON_TRAVEL = 0.65


def piston():
    # The joint's axis points into the barrel: a positive travel moves the head out of it.
    return {"type": "conf_joint_rull", "axies": [0, -1, 0], "is_linear": True, "is_fun": True, "need_invert": True,
            "face_axis": [0, 1, 0], "speed": 1.0, "linear_limit": PISTON_TRAVEL, "use_limit": True,
            "min_limit_limit": 0, "max_limit_limit": PISTON_TRAVEL, "linear_maxforce": 1500, "new_mass": 1,
            "break_force": PISTON_BREAK}


def piston_head():
    h = PISTON_HEAD
    rod = PISTON_TRAVEL + 0.03
    return {"name": "owheel", "position": [0, -0.5 + PISTON_BARREL + h / 2, 0], "rotation": [0, 0, 0], "tag": "wheel",
            "components": [*mesh("cylinder", [0.6, h, 0.6], "#c9ccd2", smoothness=0.6),
                           {"type": BOX, "size": [0.6, h, 0.6]}, BREAKS],
            "children": [P("rod", "cylinder", [0.28, rod, 0.28], "#e6e9ee", pos=(0, -h / 2 - rod / 2, 0), smoothness=0.8),
                         anchor_at("top", [0, h / 2 + 0.5, 0])]}


# The spring block: the plate travels along the block's z axis against a soft limit. On a side of
# a box placed in front of or behind the root (where a car's wheels go) that axis is vertical, so
# the spring is a suspension for the wheel on it; elsewhere one turn of the block makes it so.
SPRING_PLATE_Y = 0.425
SPRING_BASE_TOP = -0.35


def spring_parts():
    coil_len = SPRING_PLATE_Y - SPRING_BASE_TOP
    # The coil's length runs along its own z, one unit of it to one unit of scale; play stretches
    # it between the base and the plate.
    # (The engine scales a child along its own axes, so every part of the coil lies square to it.)
    coil = {"name": "spr", "position": [0, SPRING_BASE_TOP, 0], "rotation": [270, 0, 0], "scale": [1, 1, coil_len],
            "components": mesh("box", [0.3, 0.3, 1.0], "#e8c020", center=[0, 0, 0.5]),
            "children": [P("coil", "box", [0.6, 0.6, 0.07], "#c9a010", pos=(0, 0, z)) for z in (0.15, 0.38, 0.62, 0.85)]}
    plate = P("owheel", "box", [0.9, 0.15, 0.9], "#7b8490", pos=(0, SPRING_PLATE_Y, 0), tag="wheel",
              collider={"type": BOX, "size": [0.9, 0.15, 0.9]}, children=[anchor_at("top", [0, 0.575, 0])])
    return [coil, plate]


def spring_block():
    # Soft enough that a car of a few blocks sinks into it a little and takes a bump, damped so it
    # settles in a bounce or two.
    return {"type": "spring", "spring_st": 800, "spring_damp": 80, "spring_dist": 0.02}


# A turntable: the disc turns about the block's up axis with the left and right controls, as far
# as it is held.
def turntable():
    return {"type": "conf_joint_rull", "axies": [0, 1, 0], "need_invert": True, "face_axis": [0, 1, 0],
            "speed": 60, "max_force": 300, "new_mass": 1, "break_force": HINGE_BREAK}


# Water parts. A float lifts about its own kilogram at the surface and more the deeper it sits (a
# root body weighs 10 kg, so a raft wants a float under most of its deck). A hull, fully under
# water, carries the body it stands on WATER / density times over, whatever the body weighs: two
# hulls float a boat half deep, more ride higher; a pontoon floats a little higher again.
HULL_DENSITY = 1000
PONTOON_DENSITY = 700
# Thrust of a water screw [N]: one moves a small boat at a few units a second.
SCREW_THRUST = 60


def float_lift():
    return {"type": "water_object", "height": 0.5, "bounce_dump": 0.2, "objs_num": 1}


def hull_lift(density):
    return {"type": "Buoyancy", "density": density, "slicesPerAxis": 2, "voxelsLimit": 16}


def splash():
    """The spray "patrs" a hull throws while it cuts the surface at speed."""
    spray = {"type": "ParticleSystem", "play_on_awake": False, "looping": True, "start_lifetime": 0.7,
             "lifetime_spread": 0.3, "start_speed": 3.5, "speed_spread": 0.4, "start_size": 0.45,
             "size_spread": 0.4, "end_size": 1.6, "shape_angle": 35, "shape_radius": 0.4, "gravity": 0.8,
             "rate_over_time": 30, "max_particles": 80, "start_color": "#e8f4ff", "tint": "#9cc8f0"}
    # Switched off in the template, so it is no object of the machine's scene index (machine files
    # saved before hulls had it still line up); the hull switches it on when play starts.
    return {"name": "patrs", "active": False, "position": [0, -0.4, 0], "rotation": [270, 0, 0],
            "components": [spray]}


def screw_drive():
    return {"type": "water_screw", "force": SCREW_THRUST, "turn_share": 0.5, "keel": 1, "reach": 0.5, "speed": 720}


# Wings lift in proportion to their speed; two wings lift a plane of a thruster, a few blocks and
# wheels (about 16 kg) off the ground at about 12 units a second. Ailerons reverse their lift on
# the side the machine turns to, and lift a third on the other. Each wing also holds the air: its
# drag caps a thruster plane at about 10 units a second, where its lift about carries it, so full
# thrust climbs instead of looping, and the plate's drag a unit behind it keeps the nose on its
# way and damps the roll.
WING_DRAG, WING_AIR_DRAG, WING_TAIL = 20, 0.3, 1.0
WING = {"type": "fly_force", "angular": True, "angular_force_value": 6.5, "drag": WING_DRAG, "air_drag": WING_AIR_DRAG}
AILERON = {"type": "fly_force", "angular": True, "angular_force_value": 5, "rul_value": 0.35, "drag": WING_DRAG,
           "air_drag": WING_AIR_DRAG}


def lift(comp, flap=False):
    """What makes a side-standing block a wing: the part "lift" whose forward is the span (the
    block's up) and whose up is the lift (the block's -x), with the tracked point "center" in the
    middle of the plate; an aileron's flap "zak" hangs on its trailing edge and turns about the span."""
    # The tracked point is the trailing edge: the plate's drag there, behind the lift, keeps the
    # machine's nose on its way instead of letting it pitch up and loop.
    kids = [{"name": "center", "position": [WING_TAIL, 0, 0], "rotation": [0, 0, 0], "components": []}]
    if flap:
        # In the part's frame x is the chord (backward), y the lift and z the span.
        kids.append({"name": "zak", "position": [0.15, 0, 0], "rotation": [0, 0, 0], "components": [],
                     "children": [P("flap", "box", [0.32, 0.08, 0.96], "#d83a2e", pos=(0.16, 0, 0))]})
    return {"name": "lift", "position": [0, 0, 0], "rotation": [270, 0, 90], "components": [comp],
            "children": kids}


# A hover fan holds 2.5 units (its height along its up axis) over what is below it; four hold a
# machine of about 12 kg about 2.2 units up, not bouncing.
HOVER_FAN = {"type": "fly_wheel", "dist_to_ground": 2, "force": 150, "dump": 0.5}


# The propeller's hub spins at the wheels' speed; each vane is a wing pitched 35 degrees. Together
# they pull about 100 N standing (less than a thruster), falling to nothing at about 2.6 units a
# second, where the vanes meet the air edge on: a propeller is for slow, heavy machines.
PROPELLER_PITCH = 35
PROPELLER_DRIVE = {"type": "wheel", "axis": [0, 1, 0], "face_axis": [0, 1, 0], "body_mass": 0.3, "lift_controls": True, "levelling": 150,
                   "lift_speed": 800, "lift_force": 250,
                   "speed": WHEEL_SPEED}
VANE = {"type": "fly_force", "y_lock": 40}


def propeller_block(key, my_id, hand):
    """A driven hub with two vanes; `hand` -1 is the left-handed one, its vanes pitched the other
    way and its hub driven the other way, so it pulls the same way as the right-handed one while it
    turns against it: a pair of them pulls without twisting the machine."""
    drive = dict(PROPELLER_DRIVE, speed=hand * WHEEL_SPEED)
    return dict(key=key, cat=4, cost=40, free=False, my_id=my_id, shape="cylinder", size=[0.5, 0.45, 0.5],
                color="#6b7280" if hand > 0 else "#5a6b80", anchors=[], comps=[drive], parts=[
                    P("owheel", "cone", [0.3, 0.3, 0.3], "#d03a2e" if hand > 0 else "#2e6ad0", pos=(0, 0.1, 0),
                      tag="wheel", collider={"type": BOX, "size": [1.9, 0.3, 0.3]},
                      children=[P("vane", "box", [0.9, 0.05, 0.2], "#a4733c", pos=(s * 0.5, -0.05, 0),
                                  rot=(-hand * s * PROPELLER_PITCH, 0, 0), children=[vane_lift(s, hand)])
                                for s in (-1, 1)]),
                ])


def vane_lift(side, hand):
    """A propeller vane's wing: its span points out from the hub and its lift along the hub's axis,
    its chord the way the vane moves when the hub spins. A left-handed hub turns the other way, so
    its vanes' wings are turned over about the span: leading edge first, as on the right-handed one
    (trailing edge first, the angle of attack sat near half a turn and the lift flipped about)."""
    return {"name": "lift", "position": [0, 0, 0], "rotation": [0, side * 90, 0 if hand > 0 else 180],
            "components": [VANE]}


def fan_blades():
    """The fan's blades "blades" in its ring, turning once the machine is assembled."""
    spin = "spin loop: . rot 0 0 0 0, 0.1 0 120 0, 0.2 0 240 0, 0.3 0 360 0"
    # One sub-object only, as the fan always had: saved machines count every sub-object.
    return {"name": "blades", "position": [0, -0.17, 0], "rotation": [0, 0, 0],
            "components": mesh("box", [0.95, 0.05, 0.18], "#ffffff") +
                          [{"type": "Animation", "clips": [spin], "clip": "", "play_automatically": False},
                           {"type": "Animator", "states": ["idle", "spin"], "transitions": ["* -> spin : trigger go"]}]}


SIDES = ["right", "left", "front", "back"]
BEAM_CELLS = [(0, 0, -1), (0, 0, 0), (0, 0, 1)]
PONTOON_CELLS = BEAM_CELLS

# ---- weapons that act by themselves: flame, lightning, blades, bombs, the rider ----
# The flamethrower blows its flame from its mouth along the block's forward; the flame
# reaches about as far as its 6-unit sweep. Heat builds for a second before things catch fire.
def flame_jet():
    return {"type": "ParticleSystem", "play_on_awake": False, "looping": True, "start_lifetime": 0.5,
            "lifetime_spread": 0.3, "start_speed": 11, "speed_spread": 0.25, "start_size": 0.35,
            "size_spread": 0.4, "end_size": 4.5, "shape_angle": 8, "shape_radius": 0.05, "gravity": -0.15,
            "rate_over_time": 130, "max_particles": 200, "start_color": "#ff7a28", "tint": "#c84a10"}


FLAMETHROWER = {"type": "flamethrower", "mess": "Flame", "timer": 1,
                "sounds": ["flame_start", "flame_loop", "flame_end"]}

# The lightning gun's arc runs from its orb in legs of 0.5 to 0.9 units, each straying a
# little, so a zap at full range is a jagged line of a dozen or two legs that flickers as it is
# drawn afresh every frame.
ELECTRO = {"type": "electro", "shoot_dist": 10, "arcLength": 0.5, "arcVariation": 1.8, "inaccuracy": 0.8,
           "sparks": "template:sparks"}


def arc_line():
    return {"type": "LineRenderer", "positions": [[0, 0, 0]], "width": 0.2, "end_width": 0.1,
            "color": "#c8f4ff", "end_color": "#4ab0ff", "additive": True}


# What a blade's cutting part carries: its collider and the knife.
KNIFE = {"type": "knife"}

# Saws and drills turn in play, drawn only: the blade as seen is the child "turning" of the
# cutting part, left out of machine files, while the part keeps its still collider (a collider
# turning inside the machine would have the physics rebuild the machine's body every tick).
SAW_SPIN = 720   # degrees a second
DRILL_SPIN = 540


def turning(mesh_comps, speed, children=()):
    o = {"name": "turning", "in_record": False, "position": [0, 0, 0], "rotation": [0, 0, 0],
         "components": list(mesh_comps) + [{"type": "spinner", "speed": speed}]}
    if children:
        o["children"] = list(children)
    return o


def saw_marks():
    """What shows the saw turning: teeth around its rim and slots across its face."""
    return (ring("tooth", 12, 0.55, "box", [0.12, 0.066, 0.1], "#6e747c") +
            ring("slot", 4, 0.3, "box", [0.05, 0.064, 0.36], "#6e747c"))


def drill_bit():
    """The drill's cutting part "owheel": a six-sided cone with three flutes. Its flutes were
    drawn on it before it turned; files count them, so they stay on it, bare."""
    flutes = ring("flute", 3, 0.17, "box", [0.05, 0.6, 0.12], "#8a9099", y=-0.15, tilt=(0, 0))
    bare = [{k: v for k, v in f.items() if k != "components"} | {"components": []} for f in flutes]
    o = P("owheel", "cone", [0.6, 1.0, 0.6], "#c7ccd4", pos=(0, 0.3, 0), tag="wheel", segments=6, smooth=False,
          smoothness=0.7, collider={"type": BOX, "size": [0.6, 1.0, 0.6]}, comps=[KNIFE])
    look = [c for c in o["components"] if c["type"] in ("MeshFilter", MESH)]
    o["components"] = [c for c in o["components"] if c not in look]
    o["children"] = bare + [turning(look, DRILL_SPIN, flutes)]
    return o

# A bomb on a machine or lying in the world: terrain leaves it be; a body touching it sets it off.
BOMB = {"type": "unwat_bomb", "force": 500, "radius": 5, "splash": "template:bomb_splash",
        "sound": "template:bomb_sound"}


def rider_figure():
    """The rider "CHIBR": its torso "Armature" sits on the seat, fixed to the machine in play, and
    holds the head, arms and legs on hinges of their own. Positions are in the torso's frame."""
    shirt, skin, trousers = "#d8452e", "#f2c9a0", "#2e4a7a"

    def limb(name, shape, size, colour, pos, rot, mass, collider, extra=()):
        return {"name": name, "position": list(pos), "rotation": list(rot),
                "components": mesh(shape, size, colour) + [{"type": "RigidBody", "mass": mass, "angular_drag": 0.5},
                                                          collider],
                "children": list(extra)}

    def hinge(to, anchor_at, axis, lo, hi):
        return {"type": "HingeJoint", "connected_body": "child:" + to, "anchor": list(anchor_at), "axis": list(axis),
                "use_limits": True, "limits_min": lo, "limits_max": hi}

    capsule = lambda r, h: {"type": "CapsuleCollider", "radius": r, "height": h}
    helmet = P("helmet", "sphere", [0.32, 0.2, 0.32], "#f0c020", pos=(0, 0.07, -0.01), smoothness=0.6)
    parts = [
        limb("head", "sphere", [0.28, 0.28, 0.28], skin, (0, 0.36, 0), (0, 0, 0), 0.4,
             {"type": SPHERE, "radius": 0.14}, [helmet]),
        limb("arm_l", "capsule", [0.1, 0.36, 0.1], shirt, (-0.23, 0.02, 0.04), (0, 0, 0), 0.3, capsule(0.05, 0.36)),
        limb("arm_r", "capsule", [0.1, 0.36, 0.1], shirt, (0.23, 0.02, 0.04), (0, 0, 0), 0.3, capsule(0.05, 0.36)),
        limb("leg_l", "capsule", [0.13, 0.5, 0.13], trousers, (-0.09, -0.15, 0.3), (90, 0, 0), 0.5, capsule(0.065, 0.5)),
        limb("leg_r", "capsule", [0.13, 0.5, 0.13], trousers, (0.09, -0.15, 0.3), (90, 0, 0), 0.5, capsule(0.065, 0.5)),
    ]
    joints = [hinge("head", (0, 0.22, 0), (1, 0, 0), -35, 45),
              hinge("arm_l", (-0.23, 0.19, 0.04), (1, 0, 0), -120, 60),
              hinge("arm_r", (0.23, 0.19, 0.04), (1, 0, 0), -120, 60),
              hinge("leg_l", (-0.09, -0.15, 0.06), (1, 0, 0), -50, 40),
              hinge("leg_r", (0.09, -0.15, 0.06), (1, 0, 0), -50, 40)]
    torso = {"name": "Armature", "position": [0, -0.12, -0.12], "rotation": [0, 0, 0],
             "components": mesh("box", [0.36, 0.42, 0.22], shirt) +
                           [{"type": "RigidBody", "mass": 1.5, "angular_drag": 0.5},
                            {"type": BOX, "size": [0.36, 0.42, 0.22]}, {"type": "FixedJoint"}] + joints,
             "children": parts}
    return {"name": "CHIBR", "position": [0, 0, 0], "rotation": [0, 0, 0], "components": [], "children": [torso]}


# What a block takes before it breaks, and the dust a hit throws: wood gives way before metal,
# glass at the first hit. Energy is hits of 1 (a goblin's blow, an arrow).
WOOD, METAL, GLASS = "template:dust_wood", "template:dust_metal", "template:dust_glass"
# What a destroyed block breaks into, by its material (the effects' pieces).
DEBRIS = {WOOD: "template:splinters_wood", METAL: "template:shards_metal", GLASS: "template:shards_glass"}
TOUGHNESS = {
    "box": (3, WOOD), "plank": (2, WOOD), "half_box": (2, WOOD), "beam": (3, WOOD), "column": (3, WOOD),
    "blade": (3, WOOD), "cannon": (6, WOOD), "float": (2, WOOD), "wing": (2, WOOD), "aileron": (2, WOOD),
    "metal_box": (8, METAL), "wedge": (6, METAL), "wheel": (5, METAL), "rul_wheel": (5, METAL),
    "big_wheel": (7, METAL), "small_wheel": (4, METAL), "monster_wheel": (8, METAL), "hinge": (5, METAL),
    "piston": (5, METAL), "rotor": (5, METAL), "spring": (4, METAL), "thruster": (5, METAL), "jet": (6, METAL),
    "fan": (4, METAL), "propeller": (4, METAL), "water_screw": (4, METAL), "pontoon": (6, METAL),
    "hull": (6, METAL), "saw": (6, METAL), "gun": (5, METAL), "rocket_launcher": (5, METAL), "spike": (6, METAL),
    "drill": (6, METAL), "flamethrower": (5, METAL), "tesla": (5, METAL), "bomb": (2, METAL), "lamp": (2, METAL),
    "glass": (1, GLASS), "tipping_hinge": (5, METAL), "turret": (5, METAL), "motor_wheel": (5, METAL),
    "left_propeller": (4, METAL),
    "tail_lamp": (2, METAL), "rider": (3, WOOD),
}

# key, category, cost, free, silver, text id, model, anchors, kind
BLOCKS = [
    # bodies
    dict(key="box", cat=0, cost=0, free=True, my_id=0, shape="box", size=[1, 1, 1], color="#c8924a",
         faces=ALL_FACES),
    dict(key="plank", cat=0, cost=0, free=True, my_id=1, shape="box", size=[1, 0.3, 1], color="#e0b878",
         faces=["top", "right", "left", "front", "back", "bottom"], collider_size=[1, 0.3, 1], top=0.3),
    dict(key="metal_box", cat=0, cost=60, free=False, my_id=2, shape="box", size=[1, 1, 1], color="#8a96a6",
         faces=ALL_FACES),
    dict(key="wedge", cat=0, cost=0, free=False, silver=True, my_id=3, shape="wedge", size=[1, 1, 1],
         color="#d0d4dc", faces=["right", "left", "back", "bottom"]),
    # wheels: the axle is the block's up axis, so a wheel on a side anchor turns about that side
    dict(key="wheel", cat=1, cost=0, free=True, my_id=4, shape="box", size=[0.4, 0.2, 0.4], color="#555a60",
         faces=[], kind=1, comps=[drive_wheel()], moving=dict(shape="cylinder", size=[1.3, 0.35, 1.3], color="#2b2b2e", offset=0.05,
                                       hub="#d8d8d8")),
    # a steering wheel: the knuckle "owheel" turns left and right, the wheel on it rolls
    # (its mount is longer, so the tyre swings clear of the machine at full lock)
    dict(key="rul_wheel", cat=1, cost=0, free=True, my_id=5, shape="box", size=[0.45, 0.35, 0.45],
         color="#3f7fbf", faces=[], kind=1, comps=[steering_hinge()], steer=True, moving=dict(shape="cylinder", size=[1.3, 0.35, 1.3],
                                                         color="#2b2b2e", offset=0.05, hub="#6fb0ff")),
    dict(key="big_wheel", cat=1, cost=80, free=False, my_id=6, shape="box", size=[0.5, 0.2, 0.5],
         color="#555a60", faces=[], kind=1, comps=[drive_wheel(WHEEL_MASS["big_wheel"])], moving=dict(shape="cylinder", size=[1.9, 0.5, 1.9],
                                                         color="#232326", offset=0.15, hub="#f0c040")),
    # mechanisms: the moving part sits on top of the base
    # (Its base is a narrow bracket, so an arm block standing on the drum swings nearly a quarter
    # turn before its edge meets it.)
    dict(key="hinge", cat=2, cost=0, free=True, my_id=7, shape="box", size=[1, 0.4, 0.5], color="#6a8f3a",
         anchors=[], comps=[servo_hinge()], parts=[hinge_drum(breaks=True)], base_part=True),
    dict(key="piston", cat=2, cost=50, free=False, my_id=8, shape="cylinder", size=[0.8, PISTON_BARREL, 0.8],
         color="#7a7f88", anchors=[], comps=[piston()], parts=[piston_head()], base_part=True),
    # water parts
    dict(key="float", cat=3, cost=0, free=True, my_id=9, shape="sphere", size=[1, 1, 1], color="#f06a3a",
         faces=["top"], comps=[float_lift()]),
    dict(key="hull", cat=3, cost=70, free=False, my_id=10, shape="wedge", size=[1, 1, 1], color="#4a6fa8",
         faces=["top", "right", "left", "back"], comps=[hull_lift(HULL_DENSITY)], objects=[splash()]),
    # flying parts
    # The thruster stands on its face with its nozzle outward: it pushes the machine toward the
    # face it stands on (one on the back drives the machine forward).
    dict(key="thruster", cat=4, cost=0, free=True, my_id=11, shape="cylinder", size=[0.6, 0.75, 0.6],
         color="#b0b6c0", smoothness=0.6, anchors=[], comps=[thruster(THRUST)],
         parts=[P("band", "cylinder", [0.66, 0.1, 0.66], "#d83a2e", pos=(0, -0.4, 0)),
                P("band", "cylinder", [0.66, 0.1, 0.66], "#d83a2e", pos=(0, 0.1, 0)),
                nozzle(0.25)]),
    # A wing stands on a side of the machine and reaches out from it, flat, its chord along the
    # machine; another wing on its end makes the span longer.
    dict(key="wing", cat=4, cost=60, free=False, my_id=12, shape="box", size=[0.1, 1, 1], center=[0, 0, 0],
         color="#f2f2f2", anchors=[anchor_at("top", [0, 1, 0])],
         parts=[lift(WING), P("tip", "box", [0.12, 0.06, 1.02], "#d83a2e", pos=(0, 0.47, 0))]),
    # A hover fan stands under the machine, blowing down: it holds its height over the ground.
    dict(key="fan", cat=4, cost=0, free=False, silver=True, my_id=13, shape="cylinder", size=[0.35, 0.25, 0.35],
         color="#3a3d42", collider_size=[1, 0.3, 1], collider_center=[0, -0.35, 0], anchors=[], comps=[HOVER_FAN],
         parts=[fan_blades()]),
    # blades
    dict(key="blade", cat=5, cost=30, free=False, my_id=14, shape="box", size=[0.2, 1, 0.2], color="#7a5a3a",
         faces=[], kind=2, extra=[dict(name="Cube", shape="wedge", size=[0.1, 0.9, 0.5], color="#e6e9ee",
                                       position=[0, 0.5, 0.3], tag="fire_weapon",
                                       collider={"type": BOX, "size": [0.1, 0.9, 0.5]}, comps=[KNIFE])]),
    dict(key="saw", cat=5, cost=90, free=False, my_id=15, shape="box", size=[0.4, 0.3, 0.4], color="#555a60",
         faces=[], kind=2, moving=dict(shape="cylinder", size=[1.2, 0.06, 1.2], color="#e6e9ee", offset=0.05,
                                       comps=[KNIFE], spin=SAW_SPIN, marks=saw_marks())),
    # guns: they aim along the block's forward (+z) axis, the way the barrel points
    dict(key="gun", cat=6, cost=0, free=True, my_id=16, shape="box", size=[0.6, 0.5, 0.6], color="#4b5a3c",
         faces=[], kind=2, tag="fire_weapon", comps=gun_parts.GUN,
         extra=[dict(name="barrel", shape="cylinder", size=[0.2, 0.9, 0.2], color="#2e3328",
                     position=[0, 0.35, 0.45], rotation=[90, 0, 0])],
         objects=gun_parts.muzzle([0, 0.1, 0.95], flash=gun_parts.flash(0.32, 0.09, 7))),
    # The launcher's rocket rides on its rail until the shot sends it off.
    dict(key="rocket_launcher", cat=6, cost=0, free=False, silver=True, my_id=17, shape="box",
         size=[0.7, 0.4, 0.7], color="#d0d4dc", faces=[], kind=4, tag="fire_weapon", comps=gun_parts.LAUNCHER,
         extra=[dict(name="tube", shape="box", size=[0.16, 0.1, 0.9], color="#5d6673", position=[0, 0.25, 0.15])],
         objects=gun_parts.muzzle([0, 0.12, 0.85]) + [gun_parts.rocket([0, 0.12, 0.2])]),

    # ---- the second set: parts given whole, in the block's frame ----
    # bodies
    dict(key="half_box", cat=0, cost=0, free=True, my_id=18, shape="box", size=[1, 0.5, 1], color="#d9a35a",
         anchors=cell_anchors(ALL_FACES, top=0.5), parts=[]),
    dict(key="beam", cat=0, cost=25, free=False, my_id=19, shape="box", size=[1, 0.5, 3], color="#b5793f",
         anchors=cell_anchors(ALL_FACES, BEAM_CELLS, top=0.5),
         parts=[P("Cube", "box", [1.02, 0.08, 0.06], "#8a5a2c", pos=(0, -0.25, z)) for z in (-0.5, 0.5)]),
    dict(key="glass", cat=0, cost=0, free=False, silver=True, my_id=20, shape="box", size=[0.94, 0.94, 0.94],
         center=[0, 0, 0], color="#bfe4f6", smoothness=0.95, collider_size=[1, 1, 1], collider_center=[0, 0, 0],
         anchors=cell_anchors(ALL_FACES), parts=box_frame([1, 1, 1], 0.08, "#5d6673")),
    dict(key="column", cat=0, cost=20, free=False, my_id=21, shape="cylinder", size=[1, 1, 1], color="#c79a62",
         segments=20, anchors=cell_anchors(ALL_FACES),
         parts=[P("Cube", "cylinder", [1.04, 0.08, 1.04], "#8f6538", pos=(0, y, 0), segments=20)
                for y in (-0.38, 0.38)]),
    # wheels
    wheel_block("small_wheel", 22, 0, True, diameter=0.9, width=0.28, mount=[0.3, 0.15, 0.3], tyre="#2b2b2e",
                rim="#e05a3a"),
    wheel_block("monster_wheel", 23, 0, False, diameter=2.4, width=0.9, mount=[0.6, 0.3, 0.6], tyre="#1f1f22",
                rim="#8ad03a", lugs=14, silver=True),
    # mechanisms
    dict(key="spring", cat=2, cost=40, free=False, my_id=24, shape="box", size=[0.9, 0.15, 0.9], color="#4d535c",
         anchors=[], comps=[spring_block()], parts=spring_parts()),
    dict(key="rotor", cat=2, cost=60, free=False, my_id=25, shape="cylinder", size=[1, 0.3, 1], color="#5a6270",
         segments=24, anchors=[], comps=[turntable()], base_part=True, parts=[
             P("owheel", "cylinder", [0.9, 0.2, 0.9], "#e08a2e", pos=(0, -0.1, 0), tag="wheel", segments=24,
               collider={"type": BOX, "size": [0.9, 0.2, 0.9]}, comps=[*motor_sound(), BREAKS],
               children=[P("mark", "box", [0.12, 0.22, 0.42], "#fff2d0", pos=(0, 0, 0.22)),
                         anchor_at("top", [0, 0.6, 0])]),
         ]),
    dict(key="lamp", cat=2, cost=0, free=True, my_id=26, shape="box", size=[0.45, 0.15, 0.45], color="#3b3f46",
         anchors=[], parts=[
             P("owheel", "cylinder", [0.55, 0.35, 0.55], "#4a4f57", pos=(0, -0.175, 0), segments=20,
               collider={"type": BOX, "size": [0.55, 0.35, 0.55]},
               children=[P("bezel", "cylinder", [0.6, 0.05, 0.6], "#d8dce2", pos=(0, 0.16, 0), segments=20,
                             smoothness=0.8),
                           P("lens", "cylinder", [0.44, 0.06, 0.44], "#ffe890", pos=(0, 0.18, 0), segments=20,
                             emission="#ffb830", comps=[headlight(), {"type": "fara_zad"}])]),
         ]),
    # water parts
    dict(key="pontoon", cat=3, cost=40, free=False, my_id=27, shape="box", size=[0.5, 0.12, 2.2], color="#5d6673",
         collider_size=[0.95, 1, 2.9], collider_center=[0, 0, 0],
         anchors=cell_anchors(["top", "right", "left"], PONTOON_CELLS), comps=[hull_lift(PONTOON_DENSITY)],
         parts=[splash(), P("Cube", "capsule", [0.95, 2.9, 0.95], "#f2c230", pos=(0, 0.045, 0), rot=(90, 0, 0)),
                *[P("band", "cylinder", [0.98, 0.12, 0.98], "#e24a2a", pos=(0, 0.045, z), rot=(90, 0, 0))
                  for z in (-0.9, 0.9)]]),
    dict(key="water_screw", cat=3, cost=50, free=False, my_id=28, shape="box", size=[0.45, 0.3, 0.45],
         color="#4a6fa8", anchors=[], comps=[screw_drive()], parts=[
             P("owheel", "cylinder", [0.22, 0.35, 0.22], "#c8962e", pos=(0, -0.025, 0), tag="wheel",
               collider={"type": BOX, "size": [1.1, 0.35, 1.1]},
               children=[P("cap", "cone", [0.22, 0.18, 0.22], "#c8962e", pos=(0, 0.26, 0)),
                         *ring("vane", 3, 0.3, "box", [0.14, 0.05, 0.42], "#e2b64a", tilt=(0, 25))]),
         ]),
    # flying parts
    # A propeller is a driven hub whose two vanes are small wings: "go" spins it and it pulls the
    # machine the way it looks, "go_back" pushes. Looking up or down it is a rotor: Up lifts the
    # machine, Down lets it sink.
    propeller_block("propeller", 29, 1),
    # The jet pushes along its length, toward its intake.
    dict(key="jet", cat=4, cost=0, free=False, silver=True, my_id=30, shape="box", size=[0.3, 0.25, 0.8],
         color="#5d6673", comps=[thruster(JET_THRUST)], collider_size=[0.75, 1, 2.3], collider_center=[0, 0, 0],
         anchors=[anchor_at("top", [0, 1, 0]), anchor_at("right", [1, 0.125, 0]), anchor_at("left", [-1, 0.125, 0])],
         parts=[
             P("Cube", "cylinder", [0.75, 1.8, 0.75], "#d6dbe2", pos=(0, 0.125, 0), rot=(90, 0, 0), segments=20,
               smoothness=0.7),
             P("intake", "cylinder", [0.6, 0.04, 0.6], "#23262b", pos=(0, 0.125, 0.91), rot=(90, 0, 0)),
             jet_nozzle(),
         ]),
    # An aileron is a wing whose red flap the steering works: it banks the machine.
    dict(key="aileron", cat=4, cost=50, free=False, my_id=31, shape="box", size=[0.1, 1, 0.65],
         center=[0, 0, 0.175], color="#f2f2f2", collider_size=[0.1, 1, 1], collider_center=[0, 0, 0],
         anchors=[anchor_at("top", [0, 1, 0])], parts=[lift(AILERON, flap=True)]),
    # blades
    dict(key="spike", cat=5, cost=0, free=True, my_id=32, kind=2, shape="box", size=[0.8, 0.15, 0.8],
         color="#4d535c", anchors=[],
         parts=[P("Cube", "cone", [0.5, 0.85, 0.5], "#e6e9ee", pos=(0, 0.075, 0), tag="fire_weapon", segments=12,
                  smoothness=0.7, collider={"type": BOX, "size": [0.32, 0.8, 0.32]}, comps=[KNIFE])]),
    dict(key="bomb", cat=5, cost=40, free=False, my_id=33, kind=4, shape="sphere", size=[0.8, 0.8, 0.8],
         color="#2e3138", smoothness=0.6, anchors=[], comps=[BOMB],
         parts=[P("Cube", "cylinder", [0.3, 0.14, 0.3], "#8a8f98", pos=(0, 0.34, 0)),
                P("fuse", "cylinder", [0.05, 0.22, 0.05], "#c8b48a", pos=(0.04, 0.48, 0), rot=(0, 0, -20)),
                P("spark", "sphere", [0.1, 0.1, 0.1], "#ffd060", pos=(0.08, 0.6, 0), emission="#ff9a20")]),
    dict(key="drill", cat=5, cost=70, free=False, my_id=34, kind=2, shape="box", size=[0.6, 0.3, 0.6],
         color="#c9a010", anchors=[], parts=[
             drill_bit(),
         ]),
    # guns
    dict(key="flamethrower", cat=6, cost=70, free=False, my_id=35, kind=3, tag="fire_weapon", shape="box",
         size=[0.6, 0.25, 0.7], color="#4d535c", anchors=[], comps=[FLAMETHROWER], parts=[
             P("Cube", "capsule", [0.36, 0.8, 0.36], "#c8402e", pos=(0, -0.07, -0.05), rot=(90, 0, 0)),
             P("nozzle", "cylinder", [0.14, 0.7, 0.14], "#2e3138", pos=(0, 0.05, 0.5), rot=(90, 0, 0)),
             # The pilot light at the nozzle's end is the mouth: the flame comes out of it.
             P("mouth", "sphere", [0.1, 0.1, 0.1], "#7ab8ff", pos=(0, 0.05, 0.87), emission="#3a8aff",
               comps=[flame_jet(), {"type": "AudioSource", "clip": "flame_loop", "volume": 0.6}]),
         ]),
    dict(key="tesla", cat=6, cost=0, free=False, silver=True, my_id=36, kind=4, tag="fire_weapon",
         shape="cylinder", size=[0.7, 0.25, 0.7], color="#3b3f46", anchors=[], comps=[ELECTRO], parts=[
             P("coil", "cylinder", [0.28, 0.55, 0.28], "#c87a3a", pos=(0, 0.0, 0)),
             *[P("ring", "cylinder", [0.48, 0.05, 0.48], "#e0a060", pos=(0, y, 0)) for y in (-0.12, 0.02, 0.16)],
             # The orb on top is the mouth: the arc leaps from it.
             P("mouth", "sphere", [0.42, 0.42, 0.42], "#bff4ff", pos=(0, 0.38, 0), emission="#3ab0d0",
               comps=[arc_line(), {"type": "AudioSource", "clip": "zap", "volume": 0.8}]),
         ]),
    dict(key="cannon", cat=6, cost=150, free=False, my_id=37, kind=3, shape="box", size=[0.7, 0.3, 0.8],
         color="#6b4a2e", anchors=[], tag="fire_weapon", comps=gun_parts.CANNON, parts=[
             P("barrel", "cylinder", [0.38, 1.3, 0.38], "#2b2d31", pos=(0, 0.0, 0.25), rot=(90, 0, 0),
               smoothness=0.5,
               children=[P("muzzle", "cylinder", [0.48, 0.12, 0.48], "#2b2d31", pos=(0, 0.6, 0)),
                         P("breech", "sphere", [0.42, 0.42, 0.42], "#2b2d31", pos=(0, -0.65, 0))]),
             *[P("cwheel", "cylinder", [0.42, 0.08, 0.42], "#8a5a2c", pos=(s * 0.39, -0.29, 0.0), rot=(0, 0, 90))
               for s in (-1, 1)],
             # A shell leaves clear of the block in front of the cannon, even one a cell lower: it
             # bursts at the first thing it touches.
             *gun_parts.muzzle([0, 0, 1.55], flash=gun_parts.flash(0.7, 0.22, 6, "#ffc070"), flash_at=[0, 0, 0.95]),
         ]),
    # added later, at the end so that the catalogue indices of the others stay
    motor_wheel_block(),
    propeller_block("left_propeller", 41, -1),
    # mechanisms of the third set
    dict(key="tipping_hinge", cat=2, cost=30, free=False, my_id=38, shape="box", size=[1, 0.4, 0.5],
         color="#8a5a2c", anchors=[], comps=[tipping_hinge()], parts=[hinge_drum("#e08a2e")], base_part=True),
    dict(key="turret", cat=2, cost=60, free=False, my_id=39, shape="cylinder", size=[1, 0.25, 1], color="#3b3f46",
         segments=24, anchors=[], comps=[turret()], base_part=True, parts=turret_parts()),
    # A tail lamp: a red glass on a flat housing, lit while the machine drives forward. Put it on
    # the back of a machine, its glass facing out.
    dict(key="tail_lamp", cat=2, cost=0, free=True, my_id=42, shape="box", size=[0.6, 0.1, 0.4], color="#3b3f46",
         anchors=[], parts=[
             P("lens", "box", [0.5, 0.12, 0.3], "#ff2a1a", pos=(0, -0.34, 0), texture="lamp_unlit", smoothness=0.7,
               comps=[tail_light(), {"type": "fara_zad", "need_react": True, "light_texture": "lamp_lit",
                                     "empty_texture": "lamp_unlit"}]),
         ]),
    # The rider: a little driver on a seat, a figure of jointed bodies that sits still in the
    # editor and hangs on the machine as a ragdoll in play; a hard hit throws it out.
    dict(key="rider", cat=0, cost=0, free=True, my_id=43, shape="box", size=[0.7, 0.15, 0.7], color="#3b3f46",
         anchors=[], comps=[{"type": "chubr", "hold_force": 1500}], parts=[rider_figure()]),
]


def bottom_center(size):
    """Every block stands on the face it is placed on: its shape is lifted so its bottom is there."""
    return [0, -0.5 + size[1] / 2, 0]


# Wheels and spinning parts lie with their axle up: their palette pictures look along it.
ALONG_AXLE = [-0.3, -1.0, 0.35]
ALONG_AXLE_KEYS = {"fan", "saw", "propeller", "left_propeller", "water_screw", "rotor"}


def block(b, whole=False):
    """A block's template. A mechanism's base (`base_part`) is drawn and collides as its "Cube"
    part, which stays with the body the block stands on when the block itself goes under the
    root at the start of play; `whole` leaves it on the block's object (for the preview)."""
    o = block_tree(b)
    if b.get("base_part") and not whole:
        keep = [c for c in o["components"] if c["type"] not in ("MeshFilter", MESH, BOX)]
        base = [c for c in o["components"] if c["type"] in ("MeshFilter", MESH, BOX)]
        o["components"] = keep
        o["children"].insert(0, {"name": "Cube", "position": [0, 0, 0], "rotation": [0, 0, 0], "components": base})
    return o


def block_tree(b):
    size = b["size"]
    base = b.get("center", bottom_center(size))
    coll = {"type": BOX, "size": b.get("collider_size", size), "center": b.get("collider_center", base)}
    comps = [
        {"type": "menu_image", "obj_prewiev": "template:" + b["key"] + "_prewiev", "category_index": b["cat"],
         "cost": b["cost"], "bayed": b["free"], "silver": b.get("silver", False), "img": "block:" + b["key"],
         "my_id": b["my_id"]},
        {"type": "obj_tupe", "tupe": b.get("kind", 0), "energy": TOUGHNESS[b["key"]][0],
         "dust": TOUGHNESS[b["key"]][1], "debris": DEBRIS[TOUGHNESS[b["key"]][1]]},
        *([{"type": "palette_view", "forward": ALONG_AXLE}] if b["cat"] == 1 or b["key"] in ALONG_AXLE_KEYS else []),
        *mesh(b["shape"], size, b["color"], center=base, segments=b.get("segments"),
              smoothness=b.get("smoothness")),
        coll,
        *b.get("comps", []),
    ]
    if "parts" in b:  # the second set: anchors and parts given whole
        o = {"name": b["key"], "components": comps, "children": list(b["anchors"]) + list(b["parts"])}
        if b.get("tag"):
            o["tag"] = b["tag"]
        return o
    children = [anchor(f) for f in b["faces"]]
    if "top" in b:
        # A low block: what stands on it stands on its top face (its top at y - 0.5).
        for a in children:
            if a["rotation"] == FACES["top"][1] and a["position"] == FACES["top"][0]:
                a["position"] = [0, b["top"], 0]
    mv = b.get("moving")
    if mv:
        # The moving part sits on top of the base (a wheel's rim on the end of its axle).
        wheel_kind = b["cat"] == 1
        y = -0.5 + size[1] + mv["size"][1] / 2 + (TYRE_GAP if wheel_kind else mv["offset"] - mv["size"][1] / 2)
        rim_children = [anchor(f, 1.0) for f in mv.get("faces", [])]
        for a in rim_children:  # an anchor on top of the moving part, one cell up from its top face
            a["position"][1] = mv["size"][1] / 2 + 0.5
        hub = None
        if mv.get("hub"):
            hub = part("hub", "cylinder", [mv["size"][0] * 0.45, mv["size"][1] * 1.05, mv["size"][0] * 0.45],
                       mv["hub"])
        if wheel_kind:
            collider = tyre_collider(mv["size"][0], mv["size"][1])
        else:
            collider = {"type": BOX, "size": mv["size"]}
        if b.get("steer"):
            # The knuckle (drawn as the hub, which looks the same turning or not) carries the axle,
            # a wheel block of its own, and the tyre rolls on that.
            tyre = part("owheel", mv["shape"], mv["size"], mv["color"], collider=collider, tag="wheel")
            axle = {"name": "axle", "position": [0, 0, 0], "rotation": [0, 0, 0], "components": [drive_wheel()],
                    "children": [tyre]}
            knuckle = part("owheel", "cylinder", hub["components"][0]["size"], mv["hub"], position=(0, y, 0),
                           children=[axle])
            children.append(knuckle)
        else:
            if hub:
                rim_children.append(hub)
            moving_part = part("owheel", mv["shape"], mv["size"], mv["color"], position=(0, y, 0),
                               collider=collider, tag="wheel", children=rim_children)
            moving_part["components"] += mv.get("comps", [])
            if mv.get("spin"):
                look = moving_part["components"][:2]  # its mesh: the turning blade draws it
                moving_part["components"] = moving_part["components"][2:]
                moving_part.setdefault("children", []).append(turning(look, mv["spin"], mv.get("marks", [])))
            children.append(moving_part)
    children += b.get("objects", [])  # sub-objects given whole (a hull's splash)
    for e in b.get("extra", []):
        pos = list(e.get("position", (0, 0, 0)))
        pos[1] += base[1]
        extra = part(e["name"], e["shape"], e["size"], e["color"], position=pos,
                     rotation=e.get("rotation", (0, 0, 0)), tag=e.get("tag"), collider=e.get("collider"))
        extra["components"] += e.get("comps", [])
        children.append(extra)
    o = {"name": b["key"], "components": comps, "children": children}
    if b.get("tag"):
        o["tag"] = b["tag"]
    return o


def ghost_tree(o):
    """The silhouette of a sub-object and what hangs below it; anchors and lights are left out."""
    comps = [c for c in o.get("components", []) if c.get("type") == "MeshFilter"]
    g = {"name": "shape", "position": o.get("position", [0, 0, 0]), "rotation": o.get("rotation", [0, 0, 0]),
         "components": ghost(comps[0]["primitive"], comps[0]["size"], comps[0].get("center")) if comps else []}
    if comps:
        for k in ("segments", "smooth"):
            if k in comps[0]:
                g["components"][0][k] = comps[0][k]
    if "scale" in o:
        g["scale"] = o["scale"]
    kids = [ghost_tree(c) for c in o.get("children", []) if c["name"] not in ("joint", "patrs")]
    if kids:
        g["children"] = kids
    return g


# How far a preview's trigger volumes stand inside the block's surface, so a neighbour that only
# touches it face to face does not count as an overlap.
TRIGGER_INSET = 0.05
# The floor of a block's frame: the face of the block it stands on. A part that reaches below it
# (a thruster's nozzle) dips into that block by design and is not tested there.
FLOOR = -0.5


def euler_matrix(deg):
    """Euler degrees (x, y, z) as the engine applies them: z first, then x, then y."""
    x, y, z = (math.radians(a) for a in deg)
    rx = [[1, 0, 0], [0, math.cos(x), -math.sin(x)], [0, math.sin(x), math.cos(x)]]
    ry = [[math.cos(y), 0, math.sin(y)], [0, 1, 0], [-math.sin(y), 0, math.cos(y)]]
    rz = [[math.cos(z), -math.sin(z), 0], [math.sin(z), math.cos(z), 0], [0, 0, 1]]

    def mul(a, b):
        return [[sum(a[i][k] * b[k][j] for k in range(3)) for j in range(3)] for i in range(3)]
    return mul(ry, mul(rx, rz))


def shape_points(shape, size, center=None):
    """Points whose convex hull is the primitive, shrunk by the trigger inset on every side."""
    sx, sy, sz = (max(s - 2 * TRIGGER_INSET, s * 0.5) for s in size)
    c = center or [0, 0, 0]
    pts = []
    ring = lambda r_x, r_z, y, n=16: [[r_x * math.cos(2 * math.pi * i / n), y, r_z * math.sin(2 * math.pi * i / n)]
                                       for i in range(n)]
    if shape == "box":
        pts = [[x * sx / 2, y * sy / 2, z * sz / 2] for x in (-1, 1) for y in (-1, 1) for z in (-1, 1)]
    elif shape == "cylinder":
        pts = ring(sx / 2, sz / 2, -sy / 2) + ring(sx / 2, sz / 2, sy / 2)
    elif shape == "cone":
        pts = ring(sx / 2, sz / 2, -sy / 2) + [[0, sy / 2, 0]]
    elif shape in ("sphere", "capsule"):
        r = sx / 2
        straight = max(sy / 2 - r, 0) if shape == "capsule" else 0
        for k in range(-3, 4):
            a = math.pi / 2 * k / 3
            y = r * math.sin(a) + (straight if k > 0 else -straight if k < 0 else 0)
            pts += ring(r * math.cos(a), r * math.cos(a), y, 12) if abs(k) < 3 else [[0, y, 0]]
        if straight:
            pts += ring(r, r, straight, 12) + ring(r, r, -straight, 12)
    elif shape == "wedge":
        pts = [[x * sx / 2, -sy / 2, z * sz / 2] for x in (-1, 1) for z in (-1, 1)] + \
              [[x * sx / 2, sy / 2, sz / 2] for x in (-1, 1)]
    return [[p[0] + c[0], p[1] + c[1], p[2] + c[2]] for p in pts]


def subtree_points(o, to_block):
    """The points of a sub-object and all below it, in the block's frame (anchors left out)."""
    m = euler_matrix(o.get("rotation", [0, 0, 0]))
    pos = o.get("position", [0, 0, 0])
    sc = o.get("scale", [1, 1, 1])

    def here(p):
        p = [p[k] * sc[k] for k in range(3)]
        return to_block([sum(m[i][k] * p[k] for k in range(3)) + pos[i] for i in range(3)])
    out = []
    for c in o.get("components", []):
        if c.get("type") == "MeshFilter":
            out += [here(p) for p in shape_points(c["primitive"], c["size"], c.get("center"))]
    for k in o.get("children", []):
        if k["name"] != "joint":
            out += subtree_points(k, here)
    return out


def trigger_hull(points):
    pts = [[p[0], max(p[1], FLOOR + TRIGGER_INSET), p[2]] for p in points]
    return {"type": "MeshCollider", "convex": True, "is_trigger": True, "vertices": pts}


def preview_triggers(t):
    """The trigger volumes of a preview: one convex hull for the block's own shape, one for its
    collider where that is larger, and one for each part hanging on it with everything on that
    part (a wheel's tyre with its rim, a gun's barrel), so the preview covers all of the block."""
    same = lambda p: p
    f = next(c for c in t["components"] if c["type"] == "MeshFilter")
    coll = next(c for c in t["components"] if c["type"] == BOX)
    hulls = [shape_points(f["primitive"], f["size"], f.get("center"))]
    if coll["size"] != f["size"] or coll.get("center") != f.get("center"):
        hulls.append(shape_points("box", coll["size"], coll.get("center")))
    for k in t.get("children", []):
        if k["name"] != "joint":
            pts = subtree_points(k, same)
            if pts:
                hulls.append(pts)
    return [trigger_hull(h) for h in hulls]


def preview(b):
    """The silhouette on an anchor: the whole block in see-through green, no anchors, with
    trigger volumes that cover every part of the block."""
    t = block(b, whole=True)
    f = next(c for c in t["components"] if c["type"] == "MeshFilter")
    return {"name": b["key"] + "_prewiev",
            "components": [
                {"type": "menu_image", "my_id": b["my_id"], "category_index": b["cat"], "img": "block:" + b["key"]},
                *ghost(f["primitive"], f["size"], center=f.get("center")),
                *preview_triggers(t),
            ],
            "children": [ghost_tree(c) for c in t["children"] if c["name"] not in ("joint", "patrs")]}


def sub_names(o):
    """The names of the sub-objects a machine file holds: inactive ones are never captured."""
    for c in o.get("children", []):
        if c.get("active", True):
            yield c["name"]
            yield from sub_names(c)


def check(blocks):
    """What the editor relies on: unique keys and text indices, and no sub-object that loading
    would take for a block."""
    keys = [b["key"] for b in blocks]
    assert len(set(keys)) == len(keys), "a key used twice"
    ids = sorted(b["my_id"] for b in blocks)
    assert ids == list(range(len(blocks))), "text indices must be 0..n-1 without gaps"
    for b in blocks:
        clash = set(sub_names(block(b))) & set(keys)
        assert not clash, "%s: sub-objects named like blocks: %s" % (b["key"], clash)
        assert 0 <= b["cost"] <= 150 and 0 <= b["cat"] <= 6


def rounded(x):
    if isinstance(x, float):
        return round(x, 4)
    if isinstance(x, list):
        return [rounded(e) for e in x]
    if isinstance(x, dict):
        return {k: rounded(v) for k, v in x.items()}
    return x


def main(content=CONTENT):
    check(BLOCKS)
    os.makedirs(os.path.join(content, "catalogue"), exist_ok=True)
    os.makedirs(os.path.join(content, "blocks"), exist_ok=True)
    for b in BLOCKS:
        with open(os.path.join(content, "catalogue", b["key"] + ".json"), "w") as f:
            json.dump(rounded(block(b)), f, indent=1)
            f.write("\n")
        with open(os.path.join(content, "blocks", b["key"] + "_prewiev.json"), "w") as f:
            json.dump(rounded(preview(b)), f, indent=1)
            f.write("\n")
    with open(os.path.join(content, "catalogue", "order.json"), "w") as f:
        json.dump({"folder": "catalogue", "blocks": [b["key"] for b in BLOCKS]}, f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main(*sys.argv[1:2])
