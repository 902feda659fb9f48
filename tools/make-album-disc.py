#!/usr/bin/env python3
"""Draws assets/images/album_disc.png: the record laid over the album disc's
cover. Dark vinyl with fine grooves and two soft sheens from the edge in to
the label ring; the middle (the cover's circle, 0.7 of the side) is clear."""
import math
import struct
import sys
import zlib

SIZE = 512


def pixel(x, y):
    c = (SIZE - 1) / 2
    dx, dy = x - c, y - c
    r = math.hypot(dx, dy) / (SIZE / 2)
    if r > 1.0:
        return (0, 0, 0, 0)
    if r < 0.35:
        return (0, 0, 0, 0)
    edge = min(1.0, (1.0 - r) * SIZE / 2)          # antialiased outer rim
    inner = min(1.0, (r - 0.35) * SIZE / 2)        # antialiased label edge
    alpha = max(0.0, min(edge, inner))
    groove = 0.5 + 0.5 * math.sin(r * SIZE * 0.9)
    angle = math.atan2(dy, dx)
    sheen = max(0.0, math.cos(2 * (angle - math.pi / 4))) ** 6
    base = 18 + 10 * groove + 46 * sheen * (0.4 + 0.6 * r)
    if 0.35 <= r < 0.372:                          # the ring around the label
        base = 60
    v = int(max(0, min(255, base)))
    return (v, v, v, int(255 * alpha))


def main(path):
    rows = []
    for y in range(SIZE):
        row = bytearray([0])
        for x in range(SIZE):
            row.extend(pixel(x, y))
        rows.append(bytes(row))
    raw = zlib.compress(b"".join(rows), 9)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", raw)
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "assets/images/album_disc.png")
