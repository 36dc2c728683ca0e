#!/usr/bin/env python3
"""Checks that the committed JSON in content/ is exactly what the generators in this folder write:
runs each generator into a scratch folder and compares byte for byte. A folder a generator writes
into belongs to it whole, so a file there that no generator writes (a block renamed or dropped) is
reported too. Exits 1 with one line per problem and the command that fixes it.
  check.py [CONTENT_DIR]"""
import os
import sys
import tempfile

sys.dont_write_bytecode = True  # leave no cache in the source tree
import blocks  # noqa: E402
import creatures  # noqa: E402
import effects  # noqa: E402
import gui  # noqa: E402
import lang  # noqa: E402
import projectiles  # noqa: E402
import scene  # noqa: E402
import world_objects  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
GENERATORS = [blocks, creatures, effects, gui, lang, projectiles, scene, world_objects]
# Folders where generated files sit beside hand-made ones (a level designer's world files).
SHARED_FOLDERS = {"world"}


def files_below(root):
    out = set()
    for d, _, names in os.walk(root):
        for n in names:
            out.add(os.path.relpath(os.path.join(d, n), root))
    return out


def problems(content):
    found = []
    owner = {}  # file below content/ -> the generator that writes it
    with tempfile.TemporaryDirectory() as scratch:
        for g in GENERATORS:
            out = os.path.join(scratch, g.__name__)
            os.makedirs(out)
            g.main(out)
            for rel in sorted(files_below(out)):
                owner[rel] = g.__name__
                fix = "run python3 tools/content/%s.py and commit what it writes" % g.__name__
                mine = os.path.join(content, rel)
                if not os.path.exists(mine):
                    found.append("content/%s is missing: %s" % (rel, fix))
                    continue
                with open(mine, "rb") as a, open(os.path.join(out, rel), "rb") as b:
                    if a.read() != b.read():
                        found.append("content/%s is not what %s.py writes: %s" % (rel, g.__name__, fix))
    for folder in sorted({os.path.dirname(r) for r in owner if os.path.dirname(r)} - SHARED_FOLDERS):
        for rel in sorted(files_below(os.path.join(content, folder))):
            rel = os.path.join(folder, rel)
            if rel not in owner:
                found.append("content/%s is written by no generator (content/%s/ is generated whole): remove it"
                             % (rel, folder))
    return found


def template_clashes(content):
    """Templates are found by name ("template:NAME"): two of one name and the second is never
    used, silently."""
    import json
    with open(os.path.join(content, "scene.json")) as f:
        files = json.load(f).get("templates", [])
    seen, found = {}, []
    for rel in files:
        with open(os.path.join(content, rel)) as f:
            name = json.load(f).get("name")
        if name in seen:
            found.append("content/%s and content/%s are both the template \"%s\": rename one" % (seen[name], rel, name))
        seen.setdefault(name, rel)
    return found


def main(content=os.path.join(HERE, "..", "..", "content")):
    found = problems(os.path.abspath(content)) + template_clashes(os.path.abspath(content))
    for p in found:
        print(p)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:2]))
