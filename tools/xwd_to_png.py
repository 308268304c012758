#!/usr/bin/env python3
"""Converts an X window dump (xwd, 24 or 32 bits per pixel, TrueColor) to PNG: xwd_to_png.py IN OUT."""
import struct
import sys
import zlib


class Dump:
    """An X window dump (24 or 32 bits per pixel, TrueColor) read in place."""

    def __init__(self, data):
        fields = struct.unpack(">25I", data[:100])
        header_size, version = fields[0], fields[1]
        if version != 7:
            raise ValueError("not an X11 window dump (version %d)" % version)
        self.width, self.height = fields[4], fields[5]
        self.bpp, self.stride = fields[11], fields[12]
        if self.bpp not in (24, 32):
            raise ValueError("only 24 or 32 bits per pixel, not %d" % self.bpp)
        self.order = "little" if fields[7] == 0 else "big"
        self.masks = fields[14:17]
        self.shifts = [(m & -m).bit_length() - 1 for m in self.masks]
        self.start = header_size + fields[19] * 12
        self.data = data

    def pixel(self, x, y):
        """(r, g, b) at x, y from the top-left."""
        step = self.bpp // 8
        at = self.start + y * self.stride + x * step
        v = int.from_bytes(self.data[at:at + step], self.order)
        return tuple((v & m) >> s for m, s in zip(self.masks, self.shifts))

    def rows(self):
        out = []
        for y in range(self.height):
            line = bytearray(self.width * 3)
            for x in range(self.width):
                line[x * 3:x * 3 + 3] = bytes(self.pixel(x, y))
            out.append(bytes(line))
        return out


def read_xwd(data):
    dump = Dump(data)
    return dump.width, dump.height, dump.rows()


def write_png(path, width, height, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    raw = b"".join(b"\0" + r for r in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 6)))
        f.write(chunk(b"IEND", b""))


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: xwd_to_png.py IN.xwd OUT.png")
    with open(sys.argv[1], "rb") as f:
        w, h, rows = read_xwd(f.read())
    write_png(sys.argv[2], w, h, rows)
