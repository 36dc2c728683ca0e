#!/usr/bin/env python3
"""Writes the world's creatures and their camps (content/creatures/*.json): goblins of three
kinds, the remains of each way a goblin dies, arrows, chickens, the goblin camp, its spawn zone and
the chicken flock. Every figure is a small jointed body of primitives whose joints the keyframe
clips turn. Run after a change and commit the result; the world files place the camps."""
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
CONTENT = os.path.join(HERE, "..", "..", "content")

SKIN = "#74c443"
SKIN_DARK = "#5a9e33"
EYE = "#ffd84a"
CLUB = "#7a4e2a"


def part(shape, size, color, center=None, smooth=False, segments=8, emission=None):
    f = {"type": "MeshFilter", "primitive": shape, "size": size, "segments": segments, "smooth": smooth}
    if center:
        f["center"] = center
    r = {"type": "MeshRenderer", "color": color, "smoothness": 0.15}
    if emission:
        r["emission"] = emission
    return [f, r]


def obj(name, position=None, components=None, children=None, rotation=None, scale=None):
    o = {"name": name}
    if position:
        o["position"] = position
    if rotation:
        o["rotation"] = rotation
    if scale is not None:
        o["scale"] = scale
    if components:
        o["components"] = components
    if children:
        o["children"] = children
    return o


def particles(name, color, tint, rate, life, speed, size, looping=True, play=True, duration=1.0, gravity=0.0,
              angle=20, radius=0.1, end_size=1.0, rising=None, rotation=None, position=None, max_particles=120):
    ps = {"type": "ParticleSystem", "looping": looping, "play_on_awake": play, "duration": duration,
          "max_particles": max_particles, "start_lifetime": life, "lifetime_spread": 0.3, "start_speed": speed,
          "speed_spread": 0.4, "start_size": size, "size_spread": 0.4, "start_color": color, "gravity": gravity,
          "rate_over_time": rate, "shape_angle": angle, "shape_radius": radius, "end_size": end_size,
          "fade_out": True, "world_space": True, "tint": tint, "seed": 5}
    if rising:
        ps["velocity_over_lifetime"] = rising
    return obj(name, position, [ps], rotation=rotation)


# ---- goblins ----

def goblin_body(tunic, trim, hand_item, head_item=None, skin=SKIN):
    """The jointed figure: hips (`body`) with the torso, the head on its neck, two arms from the
    shoulders and two legs from the hips; its feet stand at the object's origin."""
    head_children = [
        obj("skull", components=part("sphere", [0.5, 0.44, 0.46], skin, [0, 0.22, 0])),
        obj("ear_l", [-0.27, 0.28, 0], part("cone", [0.12, 0.34, 0.12], skin), rotation=[0, 0, 75]),
        obj("ear_r", [0.27, 0.28, 0], part("cone", [0.12, 0.34, 0.12], skin), rotation=[0, 0, -75]),
        obj("nose", [0, 0.2, 0.24], part("cone", [0.1, 0.22, 0.1], SKIN_DARK), rotation=[90, 0, 0]),
        obj("eye_l", [-0.1, 0.3, 0.2], part("sphere", [0.09, 0.09, 0.05], EYE, emission=[0.3, 0.25, 0.0, 1])),
        obj("eye_r", [0.1, 0.3, 0.2], part("sphere", [0.09, 0.09, 0.05], EYE, emission=[0.3, 0.25, 0.0, 1])),
    ]
    if head_item:
        head_children.append(head_item)

    def arm(side, x, items):
        return obj("arm_" + side, [x, 0.52, 0], children=[
            obj("upper", components=part("capsule", [0.14, 0.5, 0.14], skin, [0, -0.22, 0])),
            obj("hand", [0, -0.46, 0], part("sphere", [0.15, 0.15, 0.15], SKIN_DARK), children=items),
        ])

    def leg(side, x):
        return obj("leg_" + side, [x, 0, 0], children=[
            obj("thigh", components=part("capsule", [0.17, 0.55, 0.17], trim, [0, -0.3, 0])),
            obj("foot", [0, -0.7, 0.06], part("box", [0.18, 0.1, 0.3], SKIN_DARK)),
        ])

    return obj("body", [0, 0.75, 0], children=[
        obj("torso", components=part("box", [0.56, 0.56, 0.36], tunic, [0, 0.28, 0])),
        obj("belt", [0, 0.04, 0], part("box", [0.6, 0.1, 0.4], trim)),
        obj("head", [0, 0.56, 0], children=head_children),
        arm("l", -0.34, []),
        arm("r", 0.34, [hand_item] if hand_item else []),
        leg("l", -0.14),
        leg("r", 0.14),
    ])


def keys(path, prop, *frames):
    return "%s %s %s" % (path, prop, ", ".join("%g %g %g %g" % f for f in frames))


def clip(name, length, tracks, loop=False):
    shown = '"%s"' % name if " " in name else name
    return "%s%s length=%g: %s" % (shown, " loop" if loop else "", length, "; ".join(tracks))


B, AL, AR, LL, LR, H = "body", "body/arm_l", "body/arm_r", "body/leg_l", "body/leg_r", "body/head"


def gait(name, length, swing, arm_swing, lean, bob):
    h = length / 2
    return clip(name, length, [
        keys(LL, "rot", (0, swing, 0, 0), (h, -swing, 0, 0), (length, swing, 0, 0)),
        keys(LR, "rot", (0, -swing, 0, 0), (h, swing, 0, 0), (length, -swing, 0, 0)),
        keys(AL, "rot", (0, -arm_swing, 0, 0), (h, arm_swing, 0, 0), (length, -arm_swing, 0, 0)),
        keys(AR, "rot", (0, arm_swing, 0, 0), (h, -arm_swing, 0, 0), (length, arm_swing, 0, 0)),
        keys(B, "pos", (0, 0, 0.75, 0), (h / 2, 0, 0.75 + bob, 0), (h, 0, 0.75, 0), (h * 1.5, 0, 0.75 + bob, 0),
             (length, 0, 0.75, 0)),
        keys(B, "rot", (0, lean, 0, 0), (length, lean, 0, 0)),
    ], loop=True)


def upright(t):
    """Keys that put every joint back at rest at time t (a clip owns the joints it names)."""
    return [(t, 0, 0, 0)]


def goblin_clips(kind):
    rest = lambda t: (t, 0, 0, 0)  # noqa: E731
    clips = [
        clip("idle basic", 2.4, [
            keys(B, "pos", (0, 0, 0.75, 0), (1.2, 0, 0.72, 0), (2.4, 0, 0.75, 0)),
            keys(B, "rot", rest(0), rest(2.4)),
            keys(H, "rot", (0, 0, -15, 0), (1.2, 5, 15, 0), (2.4, 0, -15, 0)),
            keys(AL, "rot", (0, 0, 0, 8), (1.2, 0, 0, 14), (2.4, 0, 0, 8)),
            keys(AR, "rot", (0, -20, 0, -8), (1.2, -25, 0, -14), (2.4, -20, 0, -8)),
            keys(LL, "rot", rest(0), rest(2.4)), keys(LR, "rot", rest(0), rest(2.4)),
        ], loop=True),
        gait("walk", 1.0, 25, 20, 4, 0.04),
        gait("run", 0.6, 40, 35, 12, 0.08),
        gait("run fast", 0.42, 55, 50, 22, 0.12),
    ]
    legs_apart = [keys(LL, "rot", (0, -15, 0, 0)), keys(LR, "rot", (0, 15, 0, 0))]
    if kind == "spear":
        # A thrust: drawn back, then driven forward with the whole body.
        clips.append(clip("attack1", 0.9, [
            keys(AR, "rot", (0, -60, 0, 0), (0.35, -40, 0, 0), (0.5, -95, 0, 0), (0.9, -60, 0, 0)),
            keys(AL, "rot", (0, -60, 0, 0), (0.35, -45, 0, 0), (0.5, -90, 0, 0), (0.9, -60, 0, 0)),
            keys(B, "pos", (0, 0, 0.75, 0), (0.35, 0, 0.72, -0.2), (0.5, 0, 0.72, 0.35), (0.9, 0, 0.75, 0)),
            keys(B, "rot", (0, 0, 0, 0), (0.35, -8, 0, 0), (0.5, 18, 0, 0), (0.9, 0, 0, 0)),
        ] + legs_apart))
    else:
        # Overhead blow, sideways swipe, two quick blows, a leaping slam.
        clips.append(clip("attack1", 0.8, [
            keys(AR, "rot", (0, 0, 0, 0), (0.3, -165, 0, 0), (0.45, -30, 0, 0), (0.8, 0, 0, 0)),
            keys(B, "rot", (0, 0, 0, 0), (0.3, -10, 0, 0), (0.45, 15, 0, 0), (0.8, 0, 0, 0)),
            keys(B, "pos", (0, 0, 0.75, 0), (0.8, 0, 0.75, 0)),
        ] + legs_apart))
        clips.append(clip("attack2", 0.8, [
            keys(AR, "rot", (0, -80, -70, 0), (0.3, -80, -90, 0), (0.5, -80, 60, 0), (0.8, 0, 0, 0)),
            keys(B, "rot", (0, 0, 0, 0), (0.3, 0, 35, 0), (0.5, 0, -35, 0), (0.8, 0, 0, 0)),
            keys(B, "pos", (0, 0, 0.75, 0), (0.8, 0, 0.75, 0)),
        ] + legs_apart))
        clips.append(clip("attack double", 1.1, [
            keys(AR, "rot", (0, 0, 0, 0), (0.2, -160, 0, 0), (0.35, -30, 0, 0), (0.6, -160, 0, 0), (0.75, -30, 0, 0),
                 (1.1, 0, 0, 0)),
            keys(AL, "rot", (0, 0, 0, 0), (0.35, -150, 0, 0), (0.5, -40, 0, 0), (0.75, -150, 0, 0), (1.1, 0, 0, 0)),
            keys(B, "rot", (0, 0, 0, 0), (0.35, 12, 0, 0), (0.6, -6, 0, 0), (0.75, 12, 0, 0), (1.1, 0, 0, 0)),
            keys(B, "pos", (0, 0, 0.75, 0), (1.1, 0, 0.75, 0)),
        ] + legs_apart))
        clips.append(clip("attack special", 1.2, [
            keys(B, "pos", (0, 0, 0.75, 0), (0.25, 0, 0.6, 0), (0.5, 0, 1.6, 0.3), (0.7, 0, 0.7, 0.5), (1.2, 0, 0.75, 0)),
            keys(B, "rot", (0, 0, 0, 0), (0.5, -20, 0, 0), (0.7, 30, 0, 0), (1.2, 0, 0, 0)),
            keys(AR, "rot", (0, 0, 0, 0), (0.5, -170, 0, 0), (0.7, -20, 0, 0), (1.2, 0, 0, 0)),
            keys(AL, "rot", (0, 0, 0, 0), (0.5, -170, 0, 0), (0.7, -20, 0, 0), (1.2, 0, 0, 0)),
            keys(LL, "rot", (0, 0, 0, 0), (0.5, -50, 0, 0), (0.7, 0, 0, 0)),
            keys(LR, "rot", (0, 0, 0, 0), (0.5, -50, 0, 0), (0.7, 0, 0, 0)),
        ]))
    # The archer draws and looses; everyone has it, only archers use it.
    clips.append(clip("luk_trow", 1.0, [
        keys(AL, "rot", (0, -90, 0, 0), (1.0, -90, 0, 0)),
        keys(AR, "rot", (0, -90, 0, 0), (0.45, -90, 45, 0), (0.55, -90, 0, 0), (1.0, -90, 0, 0)),
        keys(B, "rot", (0, 0, -15, 0), (1.0, 0, -15, 0)),
    ]))
    # Falls: struck down onto its back; burnt, it crumples forward.
    clips.append(clip("death2", 1.0, [
        keys(B, "rot", (0, 0, 0, 0), (0.25, -20, 0, 0), (0.7, -90, 0, 0), (1.0, -88, 0, 0)),
        keys(B, "pos", (0, 0, 0.75, 0), (0.7, 0, 0.28, -0.5), (1.0, 0, 0.25, -0.5)),
        keys(AL, "rot", (0, 0, 0, 0), (0.7, -150, 0, 40)),
        keys(AR, "rot", (0, 0, 0, 0), (0.7, -150, 0, -40)),
        keys(LL, "rot", (0, 0, 0, 0), (0.7, -30, 0, 0)),
        keys(LR, "rot", (0, 0, 0, 0), (0.7, 10, 0, 0)),
        keys(H, "rot", (0, 0, 0, 0), (0.7, 20, 30, 0)),
    ]))
    clips.append(clip("death3", 1.2, [
        keys(B, "rot", (0, 20, 0, 0), (0.4, 30, 0, 10), (0.9, 88, 0, 0), (1.2, 90, 0, 0)),
        keys(B, "pos", (0, 0, 0.75, 0), (0.5, 0, 0.5, 0.2), (0.9, 0, 0.25, 0.6), (1.2, 0, 0.22, 0.6)),
        keys(AL, "rot", (0, -120, 0, 0), (0.3, -60, 0, 30), (0.6, -140, 0, 0), (1.2, -170, 0, 20)),
        keys(AR, "rot", (0, -60, 0, 0), (0.3, -140, 0, -30), (0.6, -60, 0, 0), (1.2, -170, 0, -20)),
        keys(LL, "rot", (0, 20, 0, 0), (0.9, 60, 0, 0)),
        keys(LR, "rot", (0, -20, 0, 0), (0.9, 40, 0, 0)),
    ]))
    return clips


def club():
    return obj("club", [0, 0, 0.05], rotation=[80, 0, 0], children=[
        obj("handle", components=part("cylinder", [0.09, 0.6, 0.09], CLUB, [0, 0.2, 0], segments=6)),
        obj("knob", [0, 0.5, 0], part("sphere", [0.22, 0.26, 0.22], "#8f6235", segments=6)),
    ])


def spear():
    return obj("spear", [0, 0, 0.05], rotation=[90, 0, 0], children=[
        obj("shaft", components=part("cylinder", [0.06, 2.0, 0.06], "#a67c52", [0, 0.4, 0], segments=6)),
        obj("tip", [0, 1.48, 0], part("cone", [0.14, 0.3, 0.14], "#c9ced6", segments=6)),
    ])


def bow():
    return obj("bow", [0, 0, 0.1], rotation=[0, 0, 0], children=[
        obj("limb_top", [0, 0.35, 0], part("capsule", [0.06, 0.6, 0.06], "#6b4423", segments=6), rotation=[-15, 0, 0]),
        obj("limb_bottom", [0, -0.35, 0], part("capsule", [0.06, 0.6, 0.06], "#6b4423", segments=6), rotation=[15, 0, 0]),
        obj("string", [0, 0, -0.1], part("box", [0.01, 1.25, 0.01], "#eeeeee")),
    ])


GOBLINS = {
    # name: (kind, tunic, trim, item, head item, energy, money, wake-up distance, ai flags)
    "goblin": ("plain", "#8b5a2b", "#5e3b1c", club(), None, 1, 10, 30, {}),
    "spear_goblin": ("spear", "#b23a2e", "#6e2a22", spear(),
                     obj("helmet", [0, 0.34, 0], part("sphere", [0.56, 0.3, 0.52], "#9aa3ad", segments=8)),
                     2, 15, 30, {"spear_man": True}),
    "archer_goblin": ("archer", "#2f7d4a", "#22563a", None,
                      obj("hood", [0, 0.3, -0.04], part("cone", [0.56, 0.5, 0.54], "#2a6a3e", segments=8)),
                      1, 15, 45, {"luchnik": True, "luchnik_attak_dist": 30, "strela": "template:goblin_arrow"}),
}


def goblin(name):
    kind, tunic, trim, item, hat, energy, money, wake, flags = GOBLINS[name]
    body = goblin_body(tunic, trim, item, hat)
    if kind == "archer":
        # The bow is held in the left hand.
        body["children"][3]["children"][1]["children"] = [bow()]
    fields = {"type": "ai", "attak_dist": wake, "energy": energy, "money": money,
              "blood_fontain": "template:goblin_blood", "goblin_parts": "template:goblin_parts",
              "goblin_halfs": "template:goblin_halves", "molnia_dead": "template:goblin_charred",
              "cold_dead": "template:goblin_frozen", "hits": ["goblin_hit"],
              "deads": ["goblin_cry", "goblin_cry_high"], "goblin_flame": "goblin_burn",
              "goblin_small": "goblin_small"}
    fields.update(flags)
    return obj(name, components=[
        fields,
        {"type": "NavigationAgent", "radius": 0.4, "height": 1.6, "acceleration": 10, "angular_speed": 540},
        # As tall as the figure with its ears, so a gun on a car's roof (1.6 above the ground) hits it.
        {"type": "CapsuleCollider", "radius": 0.35, "height": 1.8, "center": [0, 0.9, 0]},
        {"type": "AudioSource", "volume": 0.8},
        {"type": "Animation", "clips": goblin_clips(kind), "clip": "idle basic", "play_automatically": True},
    ], children=[
        body,
        particles("flame", "#ff8a2a", [0.55, 0.32, 0.1, 0.5], 60, 0.6, 1.5, 0.5, play=False, rotation=[-90, 0, 0],
                  position=[0, 0.9, 0], angle=25, radius=0.35, end_size=0.3, rising=[0, 1.5, 0]),
    ]) | {"tag": "enemy"}


# ---- remains ----

def blood(name="goblin_blood", color="#c01818", tint=None, amount=1.0):
    """A fountain of blood that spurts up and falls, then the object goes."""
    o = obj(name, components=[{"type": "time_destrucor", "timer": 3.2, "molnia": True}], children=[
        pool(1.3 * amount),
        particles("spurt", color, tint or [0.5, 0.05, 0.05, 0.5], 90 * amount, 0.9, 5.5, 0.22, looping=False,
                  duration=0.6, gravity=1.4, angle=18, radius=0.15, end_size=0.6, rotation=[-90, 0, 0],
                  position=[0, 0.9, 0]),
    ])
    return o


def pool(size):
    """A dark red pool on the ground where the blood fell; it goes with its remains."""
    return obj("pool", [0, 0.1, 0], part("cylinder", [size, 0.04, size * 0.8], "#8e1414", segments=9))


def piece(name, position, rotation, shape, size, color, collider):
    """One piece of a goblin thrown off by its death; it bounces and is gone 5 s later."""
    return obj(name, position, [
        *part(shape, size, color),
        {"type": "RigidBody", "mass": 1.0, "angular_drag": 0.5},
        collider,
        {"type": "coll_destroy"},
    ], rotation=rotation)


def parts_remains():
    t, trim = "#8b5a2b", "#5e3b1c"
    pieces = [
        piece("head", [0, 1.5, 0], [0, 0, 0], "sphere", [0.5, 0.44, 0.46], SKIN, {"type": "SphereCollider", "radius": 0.22}),
        piece("torso", [0, 1.0, 0], [0, 140, 0], "box", [0.56, 0.56, 0.36], t, {"type": "BoxCollider", "size": [0.56, 0.56, 0.36]}),
        piece("arm_l", [-0.35, 1.1, 0], [0, 250, 0], "capsule", [0.14, 0.5, 0.14], SKIN, {"type": "CapsuleCollider", "radius": 0.07, "height": 0.5}),
        piece("arm_r", [0.35, 1.1, 0], [0, 100, 0], "capsule", [0.14, 0.5, 0.14], SKIN, {"type": "CapsuleCollider", "radius": 0.07, "height": 0.5}),
        piece("leg_l", [-0.15, 0.4, 0], [0, 200, 0], "capsule", [0.17, 0.55, 0.17], trim, {"type": "CapsuleCollider", "radius": 0.085, "height": 0.55}),
        piece("leg_r", [0.15, 0.4, 0], [0, 300, 0], "capsule", [0.17, 0.55, 0.17], trim, {"type": "CapsuleCollider", "radius": 0.085, "height": 0.55}),
        piece("club", [0.4, 0.8, 0.3], [0, 40, 0], "cylinder", [0.12, 0.7, 0.12], CLUB, {"type": "BoxCollider", "size": [0.12, 0.7, 0.12]}),
    ]
    return obj("goblin_parts", components=[{"type": "time_destrucor", "timer": 4, "molnia": True}],
               children=pieces + [pool(1.6), particles("burst", "#c01818", [0.5, 0.05, 0.05, 0.5], 200, 0.8, 4, 0.25,
                                            looping=False, duration=0.25, gravity=1.2, angle=80, radius=0.4,
                                            rotation=[-90, 0, 0], position=[0, 1, 0])])


def halves_remains():
    t, trim = "#8b5a2b", "#5e3b1c"
    upper = obj("upper", [0, 1.1, 0], [
        *part("box", [0.56, 0.5, 0.36], t),
        {"type": "RigidBody", "mass": 2.0, "angular_drag": 0.5},
        {"type": "BoxCollider", "size": [0.6, 0.6, 0.4]},
        {"type": "coll_destroy"},
    ], children=[
        obj("head", [0, 0.5, 0], part("sphere", [0.5, 0.44, 0.46], SKIN)),
        obj("ear_l", [-0.27, 0.55, 0], part("cone", [0.12, 0.34, 0.12], SKIN), rotation=[0, 0, 75]),
        obj("ear_r", [0.27, 0.55, 0], part("cone", [0.12, 0.34, 0.12], SKIN), rotation=[0, 0, -75]),
        obj("arm_l", [-0.36, 0.05, 0], part("capsule", [0.14, 0.5, 0.14], SKIN), rotation=[0, 0, -30]),
        obj("arm_r", [0.36, 0.05, 0], part("capsule", [0.14, 0.5, 0.14], SKIN), rotation=[0, 0, 30]),
        obj("cut", [0, -0.26, 0], part("box", [0.5, 0.04, 0.3], "#9e1a1a")),
    ], rotation=[0, 180, 0])
    lower = obj("lower", [0, 0.45, 0], [
        *part("box", [0.5, 0.2, 0.34], trim),
        {"type": "RigidBody", "mass": 2.0, "angular_drag": 0.5},
        {"type": "BoxCollider", "size": [0.5, 0.9, 0.34], "center": [0, -0.2, 0]},
        {"type": "coll_destroy"},
    ], children=[
        obj("leg_l", [-0.14, -0.35, 0], part("capsule", [0.17, 0.55, 0.17], trim)),
        obj("leg_r", [0.14, -0.35, 0], part("capsule", [0.17, 0.55, 0.17], trim)),
        obj("cut", [0, 0.11, 0], part("box", [0.44, 0.04, 0.3], "#9e1a1a")),
    ], rotation=[0, 20, 0])
    return obj("goblin_halves", components=[{"type": "time_destrucor", "timer": 4, "molnia": True}],
               children=[upper, lower, pool(1.4), particles("burst", "#c01818", [0.5, 0.05, 0.05, 0.5], 160, 0.8, 3.5, 0.25,
                                                 looping=False, duration=0.3, gravity=1.2, angle=60, radius=0.3,
                                                 rotation=[-90, 0, 0], position=[0, 0.9, 0])])


def statue(name, colour, trim, pose_arms):
    """A goblin figure standing stiff in one colour, for the remains that keep its shape."""
    b = goblin_body(colour, trim, None, None, skin=colour)
    b["children"][3]["rotation"] = [pose_arms, 0, 20]
    b["children"][4]["rotation"] = [pose_arms, 0, -20]
    return b


def charred_remains():
    """Struck by lightning: a black husk, arms flung up, that smokes and then blows away as ash."""
    return obj("goblin_charred", components=[
        {"type": "time_destrucor", "timer": 1.6, "molnia": True, "dust": "template:goblin_ash"},
    ], children=[
        statue("husk", "#2a2a2a", "#151515", -160),
        particles("smoke", "#777777", [0.2, 0.2, 0.22, 0.5], 25, 1.2, 1.0, 0.4, rotation=[-90, 0, 0],
                  position=[0, 1.2, 0], angle=20, radius=0.3, end_size=2.0),
        particles("sparks", "#bfe6ff", [0.35, 0.5, 0.7, 0.5], 40, 0.25, 3, 0.08, rotation=[-90, 0, 0],
                  position=[0, 1, 0], angle=90, radius=0.4),
    ])


def ash():
    return obj("goblin_ash", components=[{"type": "time_destrucor", "timer": 2.0, "molnia": True}], children=[
        particles("ash", "#5a5a5a", [0.25, 0.25, 0.25, 0.5], 300, 1.4, 1.6, 0.35, looping=False, duration=0.25,
                  gravity=0.15, angle=90, radius=0.6, end_size=1.6, rotation=[-90, 0, 0]),
    ])


def frozen_remains():
    """Frozen: an icy statue that topples over, lies a while, and sinks away."""
    return obj("goblin_frozen", components=[
        {"type": "RigidBody", "mass": 6.0, "angular_drag": 0.3},
        {"type": "BoxCollider", "size": [0.8, 1.7, 0.6], "center": [0, 0.85, 0]},
        {"type": "time_destrucor", "timer": 4.0},
    ], children=[
        obj("tilt", rotation=[6, 0, 3], children=[statue("ice", "#a9dcf5", "#7fbfe6", -40)]),
        particles("mist", "#e8f6ff", [0.3, 0.4, 0.5, 0.5], 30, 1.0, 0.5, 0.3, position=[0, 0.5, 0],
                  rotation=[-90, 0, 0], angle=60, radius=0.5),
    ])


def appear():
    """A puff of green smoke where a goblin comes out of the ground."""
    return obj("goblin_appear", components=[{"type": "time_destrucor", "timer": 1.6, "molnia": True}], children=[
        particles("puff", "#7fd35a", [0.25, 0.45, 0.2, 0.5], 260, 1.0, 2.2, 0.5, looping=False, duration=0.25,
                  angle=70, radius=0.5, end_size=2.2, rotation=[-90, 0, 0], position=[0, 0.2, 0]),
    ])


def arrow():
    return obj("goblin_arrow", components=[
        {"type": "strela", "speed": 30},
        {"type": "RigidBody", "mass": 0.1, "is_kinematic": True, "use_gravity": False},
        {"type": "BoxCollider", "size": [0.12, 0.12, 0.9], "is_trigger": True},
        {"type": "AudioSource", "clip": "arrow_hit", "volume": 0.7},
    ], children=[
        obj("shaft", rotation=[90, 0, 0], components=part("cylinder", [0.04, 0.9, 0.04], "#b08a5a", segments=5)),
        obj("tip", [0, 0, 0.5], part("cone", [0.08, 0.16, 0.08], "#c9ced6", segments=5), rotation=[90, 0, 0]),
        obj("feather", [0, 0, -0.4], part("box", [0.02, 0.12, 0.16], "#e8e2d0")),
    ])


# ---- chickens ----

def chicken(name, feathers, comb, money, energy):
    legs = [obj("leg_" + s, [x, 0.22, 0], children=[
        obj("shin", components=part("cylinder", [0.045, 0.22, 0.045], "#f2b630", [0, -0.11, 0], segments=5)),
        obj("toes", [0, -0.21, 0.04], part("box", [0.1, 0.02, 0.12], "#f2b630")),
    ]) for s, x in (("l", -0.08), ("r", 0.08))]
    body = obj("body", [0, 0.38, 0], part("sphere", [0.42, 0.36, 0.52], feathers, segments=8), children=[
        obj("tail", [0, 0.12, -0.26], part("cone", [0.22, 0.3, 0.12], feathers, segments=6), rotation=[-50, 0, 0]),
        obj("wing_l", [-0.2, 0.02, -0.02], part("sphere", [0.08, 0.24, 0.4], feathers, segments=6)),
        obj("wing_r", [0.2, 0.02, -0.02], part("sphere", [0.08, 0.24, 0.4], feathers, segments=6)),
        obj("head", [0, 0.2, 0.2], children=[
            obj("skull", [0, 0.08, 0], part("sphere", [0.2, 0.22, 0.2], feathers, segments=7)),
            obj("beak", [0, 0.07, 0.13], part("cone", [0.07, 0.12, 0.07], "#f2a020", segments=5), rotation=[90, 0, 0]),
            obj("comb", [0, 0.21, 0.02], part("box", [0.04, 0.1, 0.14], comb)),
            obj("wattle", [0, 0.0, 0.1], part("sphere", [0.05, 0.08, 0.05], comb, segments=5)),
            obj("eye_l", [-0.08, 0.11, 0.07], part("sphere", [0.03, 0.03, 0.03], "#1a1a1a", segments=4)),
            obj("eye_r", [0.08, 0.11, 0.07], part("sphere", [0.03, 0.03, 0.03], "#1a1a1a", segments=4)),
        ]),
    ])
    BL, LL_, LR_, HD, WL, WR = "body", "leg_l", "leg_r", "body/head", "body/wing_l", "body/wing_r"
    clips = [
        clip("wak", 0.5, [
            keys(LL_, "rot", (0, 30, 0, 0), (0.25, -30, 0, 0), (0.5, 30, 0, 0)),
            keys(LR_, "rot", (0, -30, 0, 0), (0.25, 30, 0, 0), (0.5, -30, 0, 0)),
            keys(HD, "pos", (0, 0, 0.2, 0.2), (0.125, 0, 0.2, 0.27), (0.25, 0, 0.2, 0.2), (0.375, 0, 0.2, 0.27),
                 (0.5, 0, 0.2, 0.2)),
            keys(HD, "rot", (0, 0, 0, 0), (0.5, 0, 0, 0)),
            keys(BL, "rot", (0, 0, 0, 4), (0.25, 0, 0, -4), (0.5, 0, 0, 4)),
        ], loop=True),
        clip("stay", 3.0, [
            keys(HD, "rot", (0, 0, 0, 0), (1.2, 0, 0, 0), (1.4, 60, 0, 0), (1.5, 45, 0, 0), (1.6, 60, 0, 0),
                 (1.9, 0, 0, 0), (2.4, 0, 25, 0), (3.0, 0, 0, 0)),
            keys(HD, "pos", (0, 0, 0.2, 0.2), (3.0, 0, 0.2, 0.2)),
            keys(LL_, "rot", (0, 0, 0, 0), (3.0, 0, 0, 0)),
            keys(LR_, "rot", (0, 0, 0, 0), (3.0, 0, 0, 0)),
            keys(BL, "rot", (0, 0, 0, 0), (3.0, 0, 0, 0)),
            keys(WL, "rot", (0, 0, 0, 0), (2.5, 0, 0, 0), (2.6, 0, 0, 50), (2.75, 0, 0, 0)),
            keys(WR, "rot", (0, 0, 0, 0), (2.5, 0, 0, 0), (2.6, 0, 0, -50), (2.75, 0, 0, 0)),
        ], loop=True),
        # Killed: it keels over, legs in the air, wings out.
        clip("fall", 0.5, [
            keys(BL, "rot", (0, 0, 0, 0), (0.4, 0, 0, 100)),
            keys(BL, "pos", (0, 0, 0.38, 0), (0.4, 0, 0.2, 0)),
            keys(LL_, "rot", (0, 0, 0, 0), (0.4, 0, 0, 100)),
            keys(LR_, "rot", (0, 0, 0, 0), (0.4, 0, 0, 100)),
            keys(LL_, "pos", (0, -0.08, 0.22, 0), (0.4, 0.1, 0.05, 0)),
            keys(LR_, "pos", (0, 0.08, 0.22, 0), (0.4, 0.2, 0.12, 0)),
            keys(WL, "rot", (0, 0, 0, 0), (0.4, 0, 0, 70)),
            keys(WR, "rot", (0, 0, 0, 0), (0.4, 0, 0, -70)),
        ]),
    ]
    return obj(name, components=[
        {"type": "chiken", "energy": energy, "money": money, "blood_fontain": "template:chicken_feathers",
         "ide_souds": ["cluck", "cluck_low"], "dead_sound": "chicken_dead"},
        {"type": "NavigationAgent", "radius": 0.25, "height": 0.6, "speed": 1.6, "acceleration": 6, "angular_speed": 400},
        {"type": "SphereCollider", "radius": 0.3, "center": [0, 0.35, 0]},
        {"type": "AudioSource", "volume": 0.6},
        {"type": "Animation", "clips": clips, "clip": "stay", "play_automatically": True},
    ], children=[body] + legs, scale=1.3) | {"tag": "enemy"}


def feathers():
    return obj("chicken_feathers", components=[{"type": "time_destrucor", "timer": 2.0, "molnia": True}], children=[
        particles("feathers", "#f4f1e8", [0.45, 0.45, 0.42, 0.5], 200, 1.4, 2.5, 0.14, looping=False, duration=0.2,
                  gravity=0.25, angle=80, radius=0.2, rotation=[-90, 0, 0], position=[0, 0.4, 0]),
        particles("blood", "#c01818", [0.5, 0.05, 0.05, 0.5], 120, 0.6, 3, 0.12, looping=False, duration=0.3,
                  gravity=1.2, angle=30, radius=0.1, rotation=[-90, 0, 0], position=[0, 0.4, 0]),
    ])


# ---- the camp, its spawn zone and a flock ----

def tent(name, x, z, turn, cloth):
    return obj(name, [x, 0, z], [{"type": "BoxCollider", "size": [3.0, 2.6, 3.0], "center": [0, 1.3, 0]}], children=[
        obj("cloth", [0, 1.4, 0], part("cone", [3.6, 2.8, 3.6], cloth, segments=6)),
        obj("door", [0, 0.55, 1.35], part("box", [0.8, 1.1, 0.2], "#3b2a1a"), rotation=[-12, 0, 0]),
        obj("pole", [0, 2.9, 0], part("cylinder", [0.08, 0.6, 0.08], "#6b4423", segments=5)),
    ], rotation=[0, turn, 0])


def camp():
    stones = [obj("stone", [round(1.1 * c, 3), 0.1, round(1.1 * s, 3)], part("sphere", [0.45, 0.3, 0.4], "#8e9196", segments=5))
              for c, s in ((1, 0), (0.7, 0.7), (0, 1), (-0.7, 0.7), (-1, 0), (-0.7, -0.7), (0, -1), (0.7, -0.7))]
    fire = obj("campfire", children=stones + [
        obj("log_a", [0, 0.2, 0], part("cylinder", [0.2, 1.4, 0.2], "#5a3a1e", segments=5), rotation=[0, 0, 70]),
        obj("log_b", [0, 0.2, 0], part("cylinder", [0.2, 1.4, 0.2], "#5a3a1e", segments=5), rotation=[70, 0, 0]),
        obj("blaze", [0, 0.6, 0], part("cone", [0.7, 1.0, 0.7], "#ff9a2a", segments=5, emission=[1.0, 0.45, 0.05, 1])),
        particles("flames", "#ff8a2a", [0.6, 0.3, 0.08, 0.5], 30, 0.7, 1.2, 0.5, rotation=[-90, 0, 0],
                  position=[0, 0.6, 0], angle=15, radius=0.3, end_size=0.2, rising=[0, 1, 0]),
        particles("smoke", "#6e6e6e", [0.15, 0.15, 0.15, 0.5], 8, 3.0, 1.0, 0.8, rotation=[-90, 0, 0],
                  position=[0, 1.5, 0], angle=10, radius=0.2, end_size=3.0, rising=[0.3, 1.2, 0]),
    ])
    totem = obj("totem", [0, 0, -6], [{"type": "BoxCollider", "size": [0.8, 3.4, 0.8], "center": [0, 1.7, 0]}], children=[
        obj("post", [0, 1.4, 0], part("cylinder", [0.5, 2.8, 0.5], "#7a5230", segments=6)),
        obj("skull", [0, 3.1, 0], part("sphere", [0.6, 0.55, 0.6], "#ece6d2", segments=6)),
        obj("horn_l", [-0.35, 3.35, 0], part("cone", [0.15, 0.5, 0.15], "#ece6d2", segments=5), rotation=[0, 0, 50]),
        obj("horn_r", [0.35, 3.35, 0], part("cone", [0.15, 0.5, 0.15], "#ece6d2", segments=5), rotation=[0, 0, -50]),
        obj("banner", [0.45, 2.2, 0], part("box", [0.7, 0.9, 0.05], "#c0392b")),
    ])
    stakes = []
    for i in range(22):
        import math
        a = math.radians(i * (300 / 21) + 120)
        stakes.append(obj("stake", [round(11 * math.cos(a), 2), 0.7, round(11 * math.sin(a), 2)],
                          part("cone", [0.35, 1.6, 0.35], "#8a6238", segments=5)))
    fence = obj("fence", children=stakes)
    return obj("goblin_camp", children=[
        fire, totem, fence,
        tent("tent_a", 5.5, 3.0, 200, "#9c7a4a"),
        tent("tent_b", -5.0, 3.5, 150, "#7d8c4a"),
        tent("tent_c", 4.0, -4.5, 300, "#a0603a"),
        obj("rack", [-4.5, 0, -3.5], children=[
            obj("bar", [0, 1.0, 0], part("cylinder", [0.1, 2.0, 0.1], "#6b4423", segments=5), rotation=[0, 0, 90]),
            obj("leg_a", [-1, 0.5, 0], part("cylinder", [0.1, 1.0, 0.1], "#6b4423", segments=5)),
            obj("leg_b", [1, 0.5, 0], part("cylinder", [0.1, 1.0, 0.1], "#6b4423", segments=5)),
            obj("hide", [0, 0.7, 0.05], part("box", [1.4, 0.7, 0.04], "#c8a27a")),
        ]),
    ])


def spawn_zone():
    """The camp's spawner: a trigger box round the camp, and markers (hidden meshes) where goblins
    come out of the ground, in a ring round the camp."""
    import math
    markers = []
    for i in range(8):
        a = math.radians(i * 45 + 20)
        r = 15 if i % 2 else 19
        markers.append(obj("spawn_point", [round(r * math.cos(a), 2), 0, round(r * math.sin(a), 2)],
                           part("sphere", [0.5, 0.5, 0.5], "#ff00ff")))
    return obj("goblin_zone", components=[
        {"type": "EnemySpawn", "inst_effect": "template:goblin_appear",
         "enemys": ["template:goblin", "template:goblin", "template:spear_goblin", "template:archer_goblin"]},
        {"type": "BoxCollider", "is_trigger": True, "size": [90, 40, 90], "center": [0, 10, 0]},
    ], children=markers) | {"tag": "Respawn"}


def flock():
    """A flock: its controller, the points it wanders between, and the container it lives in."""
    import math
    pts = [obj("point", [round(9 * math.cos(math.radians(a)), 2), 0, round(9 * math.sin(math.radians(a)), 2)])
           for a in range(0, 360, 60)]
    return obj("chicken_flock", components=[
        {"type": "chiken_controller", "chiken": "template:chicken", "gold_chiken": "template:gold_chicken",
         "max_chikens": 6, "chikens": "child:chikens"},
    ], children=pts + [obj("chikens")])


TEMPLATES = [
    goblin("goblin"), goblin("spear_goblin"), goblin("archer_goblin"),
    blood(), parts_remains(), halves_remains(), charred_remains(), ash(), frozen_remains(), appear(), arrow(),
    chicken("chicken", "#f7f4ec", "#e23b2e", 5, 10), chicken("gold_chicken", "#f2c230", "#e23b2e", 50, 10),
    feathers(), camp(), spawn_zone(), flock(),
]


def paths():
    return ["creatures/%s.json" % t["name"] for t in TEMPLATES]


def main(content=CONTENT):
    os.makedirs(os.path.join(content, "creatures"), exist_ok=True)
    for t in TEMPLATES:
        with open(os.path.join(content, "creatures", t["name"] + ".json"), "w") as f:
            f.write(json.dumps(t, indent=1, ensure_ascii=False) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else CONTENT))
