#!/usr/bin/env python3
"""Puts the linked game and its page together into the site folder. The code, the module and the
content are named after the build (arcpark-<build>.js, .wasm, .data), so a browser or a cache can
keep them for ever and a new build never mixes with an old one; the page and the service worker
name that build, and the page knows each file's size for its progress bar.

Usage: make_site.py --linked DIR --page web --out SITE --max-pixel-ratio N"""
import argparse
import gzip
import hashlib
import json
import os
import re
import shutil

KINDS = ("js", "wasm", "data")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--linked", required=True, help="where arcpark.js, .wasm and .data were linked")
    parser.add_argument("--page", required=True, help="the page's sources (web/)")
    parser.add_argument("--out", required=True)
    parser.add_argument("--max-pixel-ratio", type=float, default=2)
    o = parser.parse_args()

    blobs = {}
    for kind in KINDS:
        with open(os.path.join(o.linked, "arcpark." + kind), "rb") as f:
            blobs[kind] = f.read()
    digest = hashlib.sha256()
    for kind in KINDS:
        digest.update(blobs[kind])
    build = digest.hexdigest()[:12]
    # The code says which build it is, so a page can tell that it runs the code it named.
    blobs["js"] = ("window.arcpark && (window.arcpark.codeBuild = %s);\n" % json.dumps(build)).encode() + blobs["js"]

    os.makedirs(o.out, exist_ok=True)
    files = {}
    for kind in KINDS:
        name = "arcpark-%s.%s" % (build, kind)
        files[kind] = {"name": name, "size": len(blobs[kind])}
        path = os.path.join(o.out, name)
        if not os.path.exists(path) or os.path.getsize(path) != len(blobs[kind]):
            with open(path + ".tmp", "wb") as f:
                f.write(blobs[kind])
            os.replace(path + ".tmp", path)
    # Beside each, its brotli and gzip forms, for a server that sends a file's precompressed form
    # to a browser that takes it (nginx's brotli_static and gzip_static, most static hosts).
    try:
        import brotli
    except ImportError:
        brotli = None
    for kind in KINDS:
        path = os.path.join(o.out, files[kind]["name"])
        forms = [(".gz", lambda b: gzip.compress(b, 9, mtime=0))]
        if brotli:
            forms.append((".br", lambda b: brotli.compress(b, quality=11)))
        for suffix, compress in forms:
            if not os.path.exists(path + suffix):
                with open(path + suffix + ".tmp", "wb") as f:
                    f.write(compress(blobs[kind]))
                os.replace(path + suffix + ".tmp", path + suffix)
    # Older builds' files go: the service worker keeps what a player already has.
    current = [f["name"] for f in files.values()]
    for name in os.listdir(o.out):
        m = re.fullmatch(r"(arcpark(-[0-9a-f]+)?\.(js|wasm|data))(\.br|\.gz)?", name)
        if m and m.group(1) not in current:
            os.remove(os.path.join(o.out, name))

    def fill(template, out, values):
        with open(os.path.join(o.page, template), encoding="utf-8") as f:
            text = f.read()
        for key, value in values.items():
            text = text.replace("{{%s}}" % key, value)
        if "{{" in text:
            raise SystemExit("make_site.py: %s has a placeholder left: %s" % (template, re.search(r"\{\{\w+\}\}", text)[0]))
        with open(os.path.join(o.out, out + ".tmp"), "w", encoding="utf-8") as f:
            f.write(text)
        os.replace(os.path.join(o.out, out + ".tmp"), os.path.join(o.out, out))

    static = ["manifest.webmanifest", "icon-192.png", "icon-512.png", "icon-maskable-512.png"]
    fill("index.html", "index.html", {"BUILD": build, "FILES": json.dumps(files),
                                      "MAX_PIXEL_RATIO": "%g" % o.max_pixel_ratio})
    fill("sw.js", "sw.js", {"BUILD": build,
                            "FILES": json.dumps([f["name"] for f in files.values()] + static)})
    for name in ["manifest.webmanifest"] + sorted(os.listdir(os.path.join(o.page, "screenshots"))):
        src = os.path.join(o.page, name) if name.endswith(".webmanifest") else os.path.join(o.page, "screenshots", name)
        shutil.copyfile(src, os.path.join(o.out, name))
    print("make_site.py: build %s: %s" % (build, ", ".join("%s %d bytes" % (f["name"], f["size"]) for f in files.values())))


if __name__ == "__main__":
    main()
