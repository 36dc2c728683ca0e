#!/usr/bin/env python3
"""Writes the editor scene (content/scene.json): the camera with the editor, the interface, the
string tables, the machine's root body and the world. Run after a change and commit the result."""
import json
import os
import sys

import blocks
import effects
import projectiles

HERE = os.path.dirname(os.path.abspath(__file__))
CONTENT = os.path.join(HERE, "..", "..", "content")


def root_body():
    comps = [
        {"type": "RigidBody", "mass": 10, "is_kinematic": True},
        *blocks.mesh("box", [1, 1, 1], "#46505f"),
        {"type": "BoxCollider", "size": [1, 1, 1]},
        {"type": "root_body_fly"},
        # A landing from about 13 units up, or driving into a rock at speed, breaks blocks off.
        {"type": "root_obj", "min_hit_force": 16, "crash_effect": "template:crash_dust"},
    ]
    comps[2]["smoothness"] = 0.5
    return {"name": "root", "tag": "Player", "position": [0, 1.2, 0], "components": comps,
            "children": [blocks.anchor(f) for f in blocks.ALL_FACES if f != "bottom"]}


def world():
    """The world's root. What stands in it (the ground, the lake, hills, paths, trees, camps...) is
    laid out by the world files in content/world/, which the loader reads in name order and a
    level designer edits without code."""
    return {"name": "world", "components": [{"type": "world_tally"}], "children": [
        # The sun turns with the player's clock: low in the sky (19 degrees), its heading set by the
        # hour, so the same place looks different at lunch and in the evening.
        {"name": "sun", "tag": "lit", "rotation": [19, 35, 0], "components": [
            {"component": "Light", "type": "directional", "color": [1, 0.96, 0.88, 1], "intensity": 1.15,
             "shadows": True},
            {"type": "clock_light"},
        ]},
    ]}


MESH_RENDERER = blocks.MESH


def shooting_range():
    """A shooting range on the meadow to the left of the start: four target dummies in lanes before
    an earth bank, so a machine with guns driven up to the firing line has something to shoot at.
    Also the weapons object: the tally of shots and hits that the state report reads, and what
    puts a dummy before the machine on "PlaceTarget"."""
    wood, earth, chalk = "#8a5a2c", "#7a6040", "#e8e2c8"
    lanes = [-8, -12, -16, -20]
    objects = [blocks.P("lane", "box", [0.25, 0.02, 10], chalk, pos=(x - 2, 0.01, 8)) for x in lanes[:-1]]
    objects += [blocks.P("line", "box", [16, 0.02, 0.35], chalk, pos=(-14, 0.01, 3))]
    objects += [{"name": "target_dummy", "include": "weapons/target_dummy.json", "position": [x, 0, 12],
                 "rotation": [0, 180, 0]} for x in lanes]
    bank = {"name": "bank", "position": [-14, 0, 16], "components": [
        *blocks.mesh("box", [18, 2.6, 2], earth), {"type": "BoxCollider", "size": [18, 2.6, 2], "center": [0, 1.3, 0]}]}
    bank["components"][0]["center"] = [0, 1.3, 0]
    sign = blocks.P("sign", "box", [2.2, 1.0, 0.12], wood, pos=(-4.5, 1.6, 3), rot=(0, 180, 0), children=[
        blocks.P("post", "box", [0.15, 1.2, 0.12], wood, pos=(0, -1.0, 0)),
        blocks.P("bull", "cylinder", [0.7, 0.04, 0.7], "#d8322a", pos=(0, 0, 0.07), rot=(90, 0, 0)),
        blocks.P("ring", "cylinder", [0.45, 0.05, 0.45], "#f4f4f4", pos=(0, 0, 0.075), rot=(90, 0, 0))])
    return [{"name": "weapons", "tag": "weapons", "components": [
                {"type": "weapon_stats"}, {"type": "target_placer", "dummy": "template:target_dummy"}]},
            {"name": "shooting_range", "children": objects + [bank, sign]}]


def scene():
    camera = {"name": "camera", "tag": "MainCamera", "position": [0, 1, 10], "rotation": [0, 180, 0],
              "components": [
                  {"type": "Camera", "field_of_view": 55, "near": 0.1, "far": 1500, "main": True},
                  # Below the lake's surface the view turns blue and murky.
                  {"type": "under_water", "underwater_color": [0.2, 0.45, 0.55, 0.5]},
                  # The editor: its controller and the siblings that carry the rest of it.
                  {"type": "constructor", "objs": "catalogue", "button_example": "template:palette_button",
                   "custom_button": "template:cbutton"},
                  {"type": "shop"},
                  {"type": "painter"},
                  {"type": "library", "load_button": "template:load_entry"},
                  {"type": "menus"},
                  {"type": "undo_history"},
                  {"type": "mirror_building"},
                  {"type": "cost_meter"},
                  {"type": "button_editor"},
                  # The settings panel, after the editor: the editor's first start wipes the store
                  # before the panel restores and stores its switches.
                  {"type": "graphics_manager", "day_color": [1, 0.96, 0.88, 1], "intensity_day": 1.15,
                   "night_color": [0.62, 0.72, 1, 1], "intensity_night": 0.28},
              ]}
    return {
        "templates": effects.paths() + projectiles.paths() + ["ui/palette_button.json", "ui/load_entry.json", "ui/cbutton.json",
                                        "ui/click.json", "ui/user_button.json",
                                        "ui/rot_dir_ind.json", "ui/force_indic.json"] +
                     ["blocks/%s_prewiev.json" % b["key"] for b in blocks.BLOCKS],
        "catalogue": "catalogue/order.json",
        "world": "world",
        "objects": [
            {"include": "lang/localise.json"},
            root_body(),
            world(),
            # The camera rig orbits the machine; the main camera, which carries the editor, is its
            # child looking back at it.
            {"name": "camera_rig", "tag": "orbit_cam", "position": [0, 1.2, 0], "components": [
                {"type": "orbit_camera", "target": "tag:Player", "constructor_gui": "path:GUI/constructor",
                 "dist": [0, 1, 11], "angle": [-22, 35, 0], "zoom_speed": 6}],
             "children": [camera]},
            *shooting_range(),
            {"include": "ui/gui.json"},
            {"include": "ui/displays.json"},
            # The shared list's controller; it finds its windows below the interface root.
            {"name": "firebase", "tag": "firebase", "components": [
                {"type": "fireb", "user_button": "template:user_button", "tr_err": "icon:broken"}]},
        ],
    }


def start_scene():
    """Scene 0: the loading picture for half a second, then the loader brings in the editor."""
    def rect(pos, size, anchor=(0.5, 0.5), anchor_max=None):
        return {"type": "UiRect", "anchor_min": list(anchor), "anchor_max": list(anchor_max or anchor),
                "pivot": [0.5, 0.5], "anchored_position": list(pos), "size_delta": list(size)}
    def text(t, size, color):
        return {"type": "Text", "text": t, "font_size": size, "color": color, "alignment": "center",
                "best_fit": True, "min_font_size": 9}
    picture = {"name": "loading", "components": [
        rect((0, 0), (0, 0), (0, 0), (1, 1)), {"type": "Canvas", "reference_resolution": [1280, 720], "match": 0.5},
        {"type": "Image", "color": [0.09, 0.12, 0.18, 1], "corner_radius": 0}], "children": [
        {"name": "gear", "components": [rect((0, 70), (150, 150)),
                                         {"type": "Image", "color": "#f39c12", "corner_radius": 0,
                                          "sprite": "icon:gear", "raycast_target": False}]},
        {"name": "title", "components": [rect((0, -40), (600, 70)), text("Gearyard", 52, [1, 1, 1, 1])]},
        {"name": "Text", "components": [rect((0, -100), (400, 40)), text("Loading…", 20, [0.82, 0.86, 0.92, 1])]},
    ]}
    return {"objects": [picture, {"name": "loader", "components": [{"type": "loader"}]}]}


def services():
    """The app's services, made once and kept across scene loads: the advertising policy, the
    interstitial service, the rewarded offers and the analytics, each found by its tag."""
    return {"objects": [
        {"name": "ad_policy", "tag": "ad_policy", "components": [{"type": "AdController"}]},
        {"name": "ads", "tag": "ads", "components": [{"type": "ads_manager"}]},
        {"name": "billing", "tag": "billing", "components": [{"type": "billing"}]},
        {"name": "analit", "tag": "analit", "components": [{"type": "analitics"}]},
    ]}


def write(path, doc):
    with open(path, "w") as f:
        f.write(json.dumps(doc, indent=1, ensure_ascii=False) + "\n")


def main(content=CONTENT):
    write(os.path.join(content, "scene.json"), scene())
    write(os.path.join(content, "start.json"), start_scene())
    write(os.path.join(content, "services.json"), services())


if __name__ == "__main__":
    main(*sys.argv[1:2])
