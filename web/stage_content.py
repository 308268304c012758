#!/usr/bin/env python3
"""The content the browser build packs: the same files as the desktop's, with the fonts cut down
to the characters the game can show and the sounds as Ogg Vorbis (the page's mixer decodes them;
a scene's "sounds/x.wav" finds "sounds/x.ogg" in their place). A build may name a remote-settings
address for its build.json.

Usage: stage_content.py --source content --out DIR [--remote-settings-url URL] [--stamp FILE]

The characters kept: Basic Latin and Latin-1 (U+0020-007E, U+00A0-00FF, whatever a debug line,
an address or a remote value holds), General Punctuation (U+2010-2027, U+2030-203A), and every
other character that a content file or a C++ source of the game writes (the stars, arrows and
symbols of the windows). The list is printed, so a build log says what was kept."""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

KEPT_RANGES = [(0x20, 0x7E), (0xA0, 0xFF), (0x2010, 0x2027), (0x2030, 0x203A)]
# Folders whose sources write what the player sees (window texts, advert overlays, debug lines).
SOURCE_DIRS = ["game", "car", "actors", "effects", "persistence", "ui", "services", "debug", "engine"]


def characters(source_content, repo):
    chars = set()
    for lo, hi in KEPT_RANGES:
        chars.update(chr(c) for c in range(lo, hi + 1))
    for root, _, files in os.walk(source_content):
        for name in files:
            if name.endswith(".json"):
                with open(os.path.join(root, name), encoding="utf-8") as f:
                    chars.update(c for c in f.read() if ord(c) > 0x7E)
    for folder in SOURCE_DIRS:
        for root, _, files in os.walk(os.path.join(repo, folder)):
            for name in files:
                if name.endswith((".cpp", ".h")):
                    with open(os.path.join(root, name), encoding="utf-8") as f:
                        # Only what stands in string literals: comments may hold anything.
                        for literal in re.findall(r'"((?:[^"\\\n]|\\.)*)"', f.read()):
                            chars.update(c for c in literal if ord(c) > 0x7E)
    return "".join(sorted(chars))


def subset_font(src, dst, text):
    with tempfile.NamedTemporaryFile("w", encoding="utf-8", suffix=".txt", delete=False) as t:
        t.write(text)
    try:
        subprocess.run(["pyftsubset", src, "--text-file=" + t.name, "--output-file=" + dst,
                        "--layout-features=kern", "--no-hinting", "--drop-tables+=FFTM,GSUB"],
                       check=True, stdout=subprocess.DEVNULL)
    finally:
        os.unlink(t.name)


def to_ogg(src, dst):
    subprocess.run(["oggenc", "-Q", "-q", "3", "-o", dst, src], check=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--remote-settings-url")
    parser.add_argument("--stamp")
    o = parser.parse_args()
    for tool in ("pyftsubset", "oggenc"):
        if not shutil.which(tool):
            sys.exit("stage_content.py: %s is missing (scripts/web installs fonttools and vorbis-tools)" % tool)
    repo = os.path.dirname(os.path.abspath(o.source))
    text = characters(o.source, repo)
    staging = o.out + ".tmp"
    shutil.rmtree(staging, ignore_errors=True)
    before = after = 0
    for root, _, files in os.walk(o.source):
        rel = os.path.relpath(root, o.source)
        os.makedirs(os.path.join(staging, rel), exist_ok=True)
        for name in files:
            src = os.path.join(root, name)
            if name.endswith(".ttf"):
                dst = os.path.join(staging, rel, name)
                subset_font(src, dst, text)
            elif name.endswith(".wav"):
                dst = os.path.join(staging, rel, name[:-4] + ".ogg")
                to_ogg(src, dst)
            else:
                dst = os.path.join(staging, rel, name)
                shutil.copyfile(src, dst)
            if name.endswith((".ttf", ".wav")):
                before += os.path.getsize(src)
                after += os.path.getsize(dst)
    if o.remote_settings_url is not None:
        config = os.path.join(staging, "config", "build.json")
        with open(config, encoding="utf-8") as f:
            doc = json.load(f)
        doc["RemoteSettingsUrl"] = o.remote_settings_url
        with open(config, "w", encoding="utf-8") as f:
            json.dump(doc, f, indent=2)
            f.write("\n")
    shutil.rmtree(o.out, ignore_errors=True)
    os.rename(staging, o.out)
    extra = "".join(c for c in text if not any(lo <= ord(c) <= hi for lo, hi in KEPT_RANGES))
    print("stage_content.py: fonts and sounds %d -> %d bytes; fonts keep %d characters (ranges %s and %s)"
          % (before, after, len(text), ", ".join("U+%04X-%04X" % r for r in KEPT_RANGES),
             " ".join("U+%04X" % ord(c) for c in extra)))
    if o.stamp:
        with open(o.stamp, "w") as f:
            f.write(text)


if __name__ == "__main__":
    main()
