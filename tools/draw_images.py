#!/usr/bin/env python3
"""Draws the game's few images from code, so that none of them is a binary without a source.

  draw_images.py ring PATH [SIZE]   the parking ring sprite: a soft white ring on transparency
  draw_images.py icon PATH [SIZE]   the desktop icon: a car on a bent arc over a parking pad
  draw_images.py glow PATH [SIZE]   a pool of light: white, fading from the middle to clear
  draw_images.py beam PATH [SIZE]   a headlight's beam on the road: narrow at the bottom edge,
                                    widening and fading towards the top
  draw_images.py band PATH [SIZE]   the aim's footprint across the car's width: solid edges and a
                                    faint middle, the same all along

Needs only Python's standard library.
"""
import math
import struct
import sys
import zlib


def write_png(path, size, pixel):
    """pixel(x, y) -> (r, g, b, a) in 0..1, x and y in 0..1 from the top-left corner."""
    rows = []
    for j in range(size):
        row = bytearray(b'\x00')
        for i in range(size):
            # Four samples per pixel keep the edges smooth.
            acc = [0.0, 0.0, 0.0, 0.0]
            plain = [0.0, 0.0, 0.0]
            for sx, sy in ((0.25, 0.25), (0.75, 0.25), (0.25, 0.75), (0.75, 0.75)):
                c = pixel((i + sx) / size, (j + sy) / size)
                a = max(0.0, min(1.0, c[3]))
                for k in range(3):
                    acc[k] += max(0.0, min(1.0, c[k])) * a
                    plain[k] += max(0.0, min(1.0, c[k])) / 4
                acc[3] += a
            a = acc[3] / 4
            # Clear pixels keep their colour, so that filtering does not darken the edges.
            rgb = [acc[k] / acc[3] if acc[3] > 0 else plain[k] for k in range(3)]
            row += bytes(int(round(v * 255)) for v in rgb + [a])
        rows.append(bytes(row))
    chunk = lambda k, d: struct.pack('>I', len(d)) + k + d + struct.pack('>I', zlib.crc32(k + d) & 0xffffffff)
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0)) +
                chunk(b'IDAT', zlib.compress(b''.join(rows), 9)) + chunk(b'IEND', b''))


def smooth(edge0, edge1, x):
    t = max(0.0, min(1.0, (x - edge0) / (edge1 - edge0)))
    return t * t * (3 - 2 * t)


def ring(x, y):
    # A band between radii 0.36 and 0.48 of the image, brightest in its middle.
    r = math.hypot(x - 0.5, y - 0.5)
    band = smooth(0.34, 0.38, r) * (1 - smooth(0.46, 0.49, r))
    glow = 0.55 + 0.45 * math.cos((r - 0.42) / 0.06 * math.pi / 2) if 0.36 < r < 0.48 else 0.55
    return (1, 1, 1, band * glow)


def glow(x, y):
    r = math.hypot(x - 0.5, y - 0.5) / 0.5
    return (1, 1, 1, (1 - smooth(0.0, 1.0, r)) ** 1.5)


def beam(x, y):
    # y = 1 at the lamps, 0 at the far end; the cone widens from a third of the image to all of it.
    d = 1 - y
    half = 0.17 + 0.33 * d
    side = 1 - smooth(half * 0.6, half, abs(x - 0.5))
    near = smooth(0.0, 0.08, d)
    return (1, 1, 1, side * near * (1 - smooth(0.35, 1.0, d)))


def band(x, y):
    # Faint in the middle, so that what stands on the band still stands out against it.
    d = abs(x - 0.5) / 0.5
    edge = smooth(0.7, 0.8, d) * (1 - smooth(0.95, 1.0, d))
    return (1, 1, 1, 0.1 + 0.9 * edge)


def over(dst, src):
    a = src[3] + dst[3] * (1 - src[3])
    if a <= 0:
        return (0, 0, 0, 0)
    return tuple((src[k] * src[3] + dst[k] * dst[3] * (1 - src[3])) / a for k in range(3)) + (a,)


def rounded_box(x, y, cx, cy, hw, hh, radius):
    qx, qy = abs(x - cx) - (hw - radius), abs(y - cy) - (hh - radius)
    return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - radius


def icon(x, y):
    px = 1 / 256  # edge softness
    # A rounded square of evening sky, orange at the bottom to deep blue at the top.
    d = rounded_box(x, y, 0.5, 0.5, 0.48, 0.48, 0.12)
    inside = 1 - smooth(-px, px, d)
    c = (0.16 + 0.8 * y, 0.2 + 0.35 * y, 0.45 - 0.25 * y, inside)
    # The parking pad: a flat blue ellipse with a white ring.
    e = math.hypot((x - 0.7) / 0.2, (y - 0.74) / 0.08)
    c = over(c, (0.2, 0.55, 0.95, inside * (1 - smooth(0.95, 1.0, e))))
    c = over(c, (1, 1, 1, inside * smooth(0.72, 0.78, e) * (1 - smooth(0.9, 0.96, e))))
    # The arc the car drives: a dotted curve from bottom left bending up and over to the pad.
    for k in range(9):
        t = k / 8
        ax = 0.16 + 0.5 * t
        ay = 0.8 - 0.55 * math.sin(t * math.pi * 0.85)
        dot = math.hypot(x - ax, y - ay)
        c = over(c, (1, 0.88, 0.3, inside * (1 - smooth(0.018, 0.026, dot))))
    # The car: a red body with a darker cabin, parked over the pad's centre.
    body = rounded_box(x, y, 0.7, 0.64, 0.14, 0.05, 0.03)
    c = over(c, (0.9, 0.16, 0.12, inside * (1 - smooth(-px, px, body))))
    cabin = rounded_box(x, y, 0.69, 0.57, 0.075, 0.04, 0.025)
    c = over(c, (0.35, 0.6, 0.8, inside * (1 - smooth(-px, px, cabin))))
    for wx in (0.61, 0.79):
        wheel = math.hypot(x - wx, y - 0.69) - 0.032
        c = over(c, (0.08, 0.08, 0.1, inside * (1 - smooth(-px, px, wheel))))
    return c


def main(argv):
    kinds = {'ring': (ring, 128), 'icon': (icon, 256), 'glow': (glow, 64), 'beam': (beam, 64), 'band': (band, 64)}
    if len(argv) < 3 or argv[1] not in kinds:
        sys.stderr.write(__doc__)
        return 2
    kind, path = argv[1], argv[2]
    draw, size = kinds[kind]
    size = int(argv[3]) if len(argv) > 3 else size
    write_png(path, size, draw)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
