#!/usr/bin/env python3
"""tools/check_includes on small trees written for each case, and on a copy of the real table with
an upward include planted in a real file."""

import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
CHECKER = os.path.join(ROOT, "tools", "check_includes")

GAME_BLOCK = "```layers\nengine\npersistence\ncar\ngame\nui\n```\n"
ENGINE_BLOCK = "```layers\nengine/core\nengine/render\n```\n"

# name, architecture.md, files, expected exit code, lines the output must hold
CASES = [
    ("an upward include is named with its line", GAME_BLOCK,
     {"car/Hero.cpp": '#include "car/Hero.h"\n#include "game/Game.h"\n', "car/Hero.h": "", "game/Game.h": ""},
     1, ["car/Hero.cpp:2: car/Hero.cpp includes game/Game.h, which sits above car"]),
    ("includes down and within a folder pass", GAME_BLOCK,
     {"ui/UIProc.cpp": '#include "game/Game.h"\n#include "ui/UIProc.h"\n#include <vector>\n',
      "ui/UIProc.h": '#include "engine/core/Log.h"\n', "game/Game.h": '#include "persistence/Stats.h"\n',
      "persistence/Stats.h": "", "engine/core/Log.h": ""},
     0, ["every include runs down the layers"]),
    ("the engine never includes a game header", GAME_BLOCK,
     {"engine/core/Scene.cpp": '#include "car/Hero.h"\n', "car/Hero.h": ""},
     1, ["engine/core/Scene.cpp:1: engine/core/Scene.cpp includes car/Hero.h: the engine never includes a game header"]),
    ("a second block orders the engine's own folders", GAME_BLOCK + "\ntext\n\n" + ENGINE_BLOCK,
     {"engine/core/Scene.cpp": '#include "engine/render/Mesh.h"\n', "engine/render/Mesh.h": '#include "engine/core/Scene.h"\n',
      "engine/core/Scene.h": ""},
     1, ["engine/core/Scene.cpp:1: engine/core/Scene.cpp includes engine/render/Mesh.h, which sits above engine/core"]),
    ("a subfolder belongs to its listed folder; an include beside the file is found", ENGINE_BLOCK,
     {"engine/core/desktop/Clock.cpp": '#include "Clock.h"\n#include "engine/render/Mesh.h"\n',
      "engine/core/desktop/Clock.h": '#include "engine/render/Mesh.h"\n', "engine/render/Mesh.h": ""},
     1, ["engine/core/desktop/Clock.cpp:2: engine/core/desktop/Clock.cpp includes engine/render/Mesh.h, which sits above engine/core",
         "engine/core/desktop/Clock.h:1: engine/core/desktop/Clock.h includes engine/render/Mesh.h, which sits above engine/core"]),
    ("folders a block does not list, and tests, are free", ENGINE_BLOCK,
     {"engine/audio/Clip.cpp": '#include "engine/render/Mesh.h"\n', "engine/render/Mesh.h": '#include "engine/audio/Clip.h"\n',
      "engine/audio/Clip.h": "", "tests/car/HeroTest.cpp": '#include "engine/render/Mesh.h"\n'},
     0, ["every include runs down the layers"]),
    ("a document without a layers block is refused", "# Architecture\n", {}, 2, ["no layers block"]),
    ("a folder listed twice is refused", "```layers\ncar\ngame\ncar\n```\n", {}, 2,
     ["docs/architecture.md:4: car is listed twice in one layers block"]),
]


def write_tree(root, doc, files):
    os.makedirs(os.path.join(root, "docs"))
    with open(os.path.join(root, "docs", "architecture.md"), "w") as f:
        f.write(doc)
    for path, text in files.items():
        os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
        with open(os.path.join(root, path), "w") as f:
            f.write(text)


def run(root, *extra):
    p = subprocess.run([sys.executable, CHECKER, "--root", root, *extra], capture_output=True, text=True)
    return p.returncode, p.stdout + p.stderr


def expect(name, code, output, want_code, want_lines):
    faults = []
    if code != want_code:
        faults.append(f"exit {code}, expected {want_code}")
    faults += [f"missing line: {line}" for line in want_lines if line not in output]
    for fault in faults:
        print(f"FAIL {name}: {fault}\n{output}")
    return not faults


def planted_in_the_real_tree(tmp):
    """The real table and the real car/Hero.cpp, with the game driver's header included again."""
    root = os.path.join(tmp, "planted")
    os.makedirs(os.path.join(root, "docs"))
    shutil.copy(os.path.join(ROOT, "docs", "architecture.md"), os.path.join(root, "docs"))
    for path in ("car/Hero.cpp", "car/Hero.h", "game/Game.h"):
        os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
        shutil.copy(os.path.join(ROOT, path), os.path.join(root, path))
    with open(os.path.join(root, "car/Hero.cpp")) as f:
        lines = f.read().splitlines(keepends=True)
    lines.insert(1, '#include "game/Game.h"\n')
    with open(os.path.join(root, "car/Hero.cpp"), "w") as f:
        f.writelines(lines)
    code, output = run(root)
    return expect("planted in the real tree", code, output, 1,
                  ["car/Hero.cpp:2: car/Hero.cpp includes game/Game.h, which sits above car"])


def known_edges_only_shrink(tmp):
    root = os.path.join(tmp, "known")
    write_tree(root, GAME_BLOCK, {"car/Hero.cpp": '#include "game/Game.h"\n', "game/Game.h": "", "car/Car.h": ""})
    known = os.path.join(tmp, "known.txt")
    with open(known, "w") as f:
        f.write("# still to go\ncar/Hero.cpp includes game/Game.h\n")
    ok = expect("a listed edge is accepted", *run(root, "--known", known), 0, ["but the 1 listed in"])
    with open(known, "a") as f:
        f.write("car/Car.h includes game/Game.h\n")
    return ok and expect("a listed edge that is gone fails", *run(root, "--known", known), 1,
                         [f"{known}:3: car/Car.h includes game/Game.h no longer runs up"])


def main():
    ok = True
    with tempfile.TemporaryDirectory() as tmp:
        for i, (name, doc, files, want_code, want_lines) in enumerate(CASES):
            root = os.path.join(tmp, str(i))
            write_tree(root, doc, files)
            code, output = run(root)
            ok = expect(name, code, output, want_code, want_lines) and ok
        ok = planted_in_the_real_tree(tmp) and ok
        ok = known_edges_only_shrink(tmp) and ok
    print("check_includes_test: " + ("all cases pass" if ok else "FAILED"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
