#!/usr/bin/env python3
"""Writes the block catalogue (content/catalogue/*.json) and the block previews
(content/blocks/*_prewiev.json) from the table below. The JSON files are committed; run this
after changing a block and commit what it writes."""
import json
import os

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
        "components": [{"type": BOX, "size": [0.3, 0.3, 0.3], "is_trigger": True}],
    }


def mesh(shape, size, color, center=None):
    """The two components that draw a primitive: its shape and its material."""
    f = {"type": "MeshFilter", "primitive": shape, "size": size}
    if center and any(center):
        f["center"] = center
    return [f, {"type": MESH, "color": color}]


def ghost(shape, size, center=None):
    """A preview's glowing silhouette: additive, so the machine shows through it."""
    f, _ = mesh(shape, size, None, center)
    return [f, {"type": MESH, "shader": "additive", "tint": [0.15, 0.55, 0.2, 0.5], "cast_shadows": False}]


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


# key, category, cost, free, silver, text id, model, anchors, kind
BLOCKS = [
    # bodies
    dict(key="box", cat=0, cost=0, free=True, my_id=0, shape="box", size=[1, 1, 1], color="#c8924a",
         faces=ALL_FACES),
    dict(key="plank", cat=0, cost=0, free=True, my_id=1, shape="box", size=[1, 0.3, 1], color="#e0b878",
         faces=["top", "right", "left", "front", "back", "bottom"], collider_size=[1, 0.3, 1]),
    dict(key="metal_box", cat=0, cost=60, free=False, my_id=2, shape="box", size=[1, 1, 1], color="#8a96a6",
         faces=ALL_FACES),
    dict(key="wedge", cat=0, cost=0, free=False, silver=True, my_id=3, shape="wedge", size=[1, 1, 1],
         color="#d0d4dc", faces=["right", "left", "back", "bottom"]),
    # wheels: the axle is the block's up axis, so a wheel on a side anchor turns about that side
    dict(key="wheel", cat=1, cost=0, free=True, my_id=4, shape="box", size=[0.4, 0.2, 0.4], color="#555a60",
         faces=[], kind=1, moving=dict(shape="cylinder", size=[1.3, 0.35, 1.3], color="#2b2b2e", offset=0.05,
                                       hub="#d8d8d8")),
    dict(key="rul_wheel", cat=1, cost=0, free=True, my_id=5, shape="box", size=[0.45, 0.2, 0.45],
         color="#3f7fbf", faces=[], kind=1, moving=dict(shape="cylinder", size=[1.3, 0.35, 1.3],
                                                         color="#2b2b2e", offset=0.05, hub="#6fb0ff")),
    dict(key="big_wheel", cat=1, cost=80, free=False, my_id=6, shape="box", size=[0.5, 0.2, 0.5],
         color="#555a60", faces=[], kind=1, moving=dict(shape="cylinder", size=[1.9, 0.5, 1.9],
                                                         color="#232326", offset=0.15, hub="#f0c040")),
    # mechanisms: the moving part sits on top of the base
    dict(key="hinge", cat=2, cost=0, free=True, my_id=7, shape="box", size=[1, 0.4, 1], color="#6a8f3a",
         faces=[], moving=dict(shape="box", size=[0.9, 0.5, 0.9], color="#9cc45a", offset=0.02, faces=["top"])),
    dict(key="piston", cat=2, cost=50, free=False, my_id=8, shape="cylinder", size=[0.8, 0.6, 0.8],
         color="#7a7f88", faces=[], moving=dict(shape="cylinder", size=[0.5, 0.5, 0.5], color="#c9ccd2",
                                                 offset=0.0, faces=["top"])),
    # water parts
    dict(key="float", cat=3, cost=0, free=True, my_id=9, shape="sphere", size=[1, 1, 1], color="#f06a3a",
         faces=["top"]),
    dict(key="hull", cat=3, cost=70, free=False, my_id=10, shape="wedge", size=[1, 1, 1], color="#4a6fa8",
         faces=["top", "right", "left", "back"]),
    # flying parts
    dict(key="thruster", cat=4, cost=0, free=True, my_id=11, shape="cylinder", size=[0.7, 1, 0.7],
         color="#b0b6c0", faces=["right", "left", "front", "back"],
         extra=[dict(name="turbina", shape="cone", size=[0.6, 0.4, 0.6], color="#ff8a30", position=[0, -0.65, 0],
                     rotation=[180, 0, 0])]),
    dict(key="wing", cat=4, cost=60, free=False, my_id=12, shape="box", size=[1, 0.1, 1], color="#f2f2f2",
         faces=["right", "left", "front", "back"]),
    dict(key="fan", cat=4, cost=0, free=False, silver=True, my_id=13, shape="cylinder", size=[1, 0.3, 1],
         color="#d0d4dc", faces=[], moving=dict(shape="box", size=[0.95, 0.06, 0.18], color="#ffffff",
                                                 offset=0.05)),
    # blades
    dict(key="blade", cat=5, cost=30, free=False, my_id=14, shape="box", size=[0.2, 1, 0.2], color="#7a5a3a",
         faces=[], extra=[dict(name="Cube", shape="wedge", size=[0.1, 0.9, 0.5], color="#e6e9ee",
                               position=[0, 0.5, 0.3], tag="fire_weapon")]),
    dict(key="saw", cat=5, cost=90, free=False, my_id=15, shape="box", size=[0.4, 0.3, 0.4], color="#555a60",
         faces=[], moving=dict(shape="cylinder", size=[1.2, 0.06, 1.2], color="#e6e9ee", offset=0.05)),
    # guns
    dict(key="gun", cat=6, cost=50, free=False, my_id=16, shape="box", size=[0.6, 0.5, 0.6], color="#4b5a3c",
         faces=[], extra=[dict(name="barrel", shape="cylinder", size=[0.2, 0.9, 0.2], color="#2e3328",
                               position=[0, 0.35, 0.45], rotation=[90, 0, 0], tag="fire_weapon")]),
    dict(key="rocket_launcher", cat=6, cost=0, free=False, silver=True, my_id=17, shape="box",
         size=[0.7, 0.4, 0.7], color="#d0d4dc", faces=[],
         extra=[dict(name="tube", shape="cylinder", size=[0.35, 1.0, 0.35], color="#b03a2e",
                     position=[0, 0.4, 0.2], rotation=[90, 0, 0], tag="fire_weapon")]),
]


def bottom_center(size):
    """Every block stands on the face it is placed on: its shape is lifted so its bottom is there."""
    return [0, -0.5 + size[1] / 2, 0]


def block(b):
    size = b["size"]
    base = bottom_center(size)
    coll = {"type": BOX, "size": b.get("collider_size", size), "center": base}
    comps = [
        {"type": "menu_image", "obj_prewiev": "template:" + b["key"] + "_prewiev", "category_index": b["cat"],
         "cost": b["cost"], "bayed": b["free"], "silver": b.get("silver", False), "img": "block:" + b["key"],
         "my_id": b["my_id"]},
        {"type": "obj_tupe", "tupe": b.get("kind", 0)},
        *mesh(b["shape"], size, b["color"], center=base),
        coll,
    ]
    children = [anchor(f) for f in b["faces"]]
    mv = b.get("moving")
    if mv:
        # The moving part sits on top of the base (a wheel's rim on the end of its axle).
        y = -0.5 + size[1] + mv["size"][1] / 2 + (0 if b["cat"] == 1 else mv["offset"] - mv["size"][1] / 2)
        rim_children = [anchor(f, 1.0) for f in mv.get("faces", [])]
        for a in rim_children:  # an anchor on top of the moving part, one cell up from its top face
            a["position"][1] = mv["size"][1] / 2 + 0.5
        if mv.get("hub"):
            rim_children.append(part("hub", "cylinder", [mv["size"][0] * 0.45, mv["size"][1] * 1.05,
                                                          mv["size"][0] * 0.45], mv["hub"]))
        collider = {"type": BOX, "size": mv["size"]}
        children.append(part("owheel", mv["shape"], mv["size"], mv["color"], position=(0, y, 0),
                             collider=collider, children=rim_children))
    for e in b.get("extra", []):
        pos = list(e.get("position", (0, 0, 0)))
        pos[1] += base[1]
        children.append(part(e["name"], e["shape"], e["size"], e["color"], position=pos,
                             rotation=e.get("rotation", (0, 0, 0)), tag=e.get("tag")))
    return {"name": b["key"], "components": comps, "children": children}


def preview(b):
    """The silhouette on an anchor: the block's outline in translucent green, no anchors."""
    size = b["size"]
    base = bottom_center(size)
    mv = b.get("moving")
    children = []
    if mv:
        y = -0.5 + size[1] + mv["size"][1] / 2 + (0 if b["cat"] == 1 else mv["offset"] - mv["size"][1] / 2)
        children.append({"name": "shape", "position": [0, y, 0],
                         "components": ghost(mv["shape"], mv["size"])})
    return {"name": b["key"] + "_prewiev",
            "components": [
                {"type": "menu_image", "my_id": b["my_id"], "category_index": b["cat"], "img": "block:" + b["key"]},
                *ghost(b["shape"], size, center=base),
                {"type": BOX, "size": [s * 0.9 for s in b.get("collider_size", size)], "center": base,
                 "is_trigger": True},
            ],
            "children": children}


def rounded(x):
    if isinstance(x, float):
        return round(x, 4)
    if isinstance(x, list):
        return [rounded(e) for e in x]
    if isinstance(x, dict):
        return {k: rounded(v) for k, v in x.items()}
    return x


def main():
    os.makedirs(os.path.join(CONTENT, "catalogue"), exist_ok=True)
    os.makedirs(os.path.join(CONTENT, "blocks"), exist_ok=True)
    for b in BLOCKS:
        with open(os.path.join(CONTENT, "catalogue", b["key"] + ".json"), "w") as f:
            json.dump(rounded(block(b)), f, indent=1)
            f.write("\n")
        with open(os.path.join(CONTENT, "blocks", b["key"] + "_prewiev.json"), "w") as f:
            json.dump(rounded(preview(b)), f, indent=1)
            f.write("\n")
    with open(os.path.join(CONTENT, "catalogue", "order.json"), "w") as f:
        json.dump({"folder": "catalogue", "blocks": [b["key"] for b in BLOCKS]}, f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
