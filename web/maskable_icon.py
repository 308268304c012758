#!/usr/bin/env python3
"""The home-screen icon that a launcher may crop to any shape: the game's icon inside the middle
80 % (the part every mask keeps), on its evening sky carried out to the edges, so that no corner
is left transparent for the launcher to fill with white or black.

Usage: maskable_icon.py PATH [SIZE]"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import draw_images  # noqa: E402

SAFE = 0.8


def pixel(x, y):
    yy = min(max(0.5 + (y - 0.5) / SAFE, 0.0), 1.0)
    sky = (0.16 + 0.8 * yy, 0.2 + 0.35 * yy, 0.45 - 0.25 * yy, 1.0)
    return draw_images.over(sky, draw_images.icon(0.5 + (x - 0.5) / SAFE, 0.5 + (y - 0.5) / SAFE))


if __name__ == "__main__":
    draw_images.write_png(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 512, pixel)
