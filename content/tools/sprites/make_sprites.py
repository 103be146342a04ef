#!/usr/bin/env python3
"""Writes the HUD's reticle sprites (content/sprites/*.png): white shapes on transparency,
tinted by the images that show them. Run it again after changing a shape; the output is
the same every time."""
import math
import os
import struct
import zlib

SIZE = 64
SUB = 4  # supersampling per axis for smooth edges


def png(path, alpha):
    raw = b"".join(b"\x00" + b"".join(struct.pack("4B", 255, 255, 255, a) for a in row) for row in alpha)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def render(inside):
    rows = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            hits = 0
            for sy in range(SUB):
                for sx in range(SUB):
                    # -1..1 across the sprite, y up
                    u = ((x + (sx + 0.5) / SUB) / SIZE) * 2 - 1
                    v = 1 - ((y + (sy + 0.5) / SUB) / SIZE) * 2
                    hits += inside(u, v)
            row.append(round(255 * hits / (SUB * SUB)))
        rows.append(row)
    return rows


def segment(u, v, a, b, width):
    ax, ay = a
    bx, by = b
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((u - ax) * dx + (v - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(u - ax - t * dx, v - ay - t * dy) <= width


def ring(u, v, radius, width):
    return abs(math.hypot(u, v) - radius) <= width


def crosshair(u, v):
    ticks = [((0, 0.22), (0, 0.8)), ((0, -0.22), (0, -0.8)), ((0.22, 0), (0.8, 0)), ((-0.22, 0), (-0.8, 0))]
    return any(segment(u, v, a, b, 0.055) for a, b in ticks) or math.hypot(u, v) <= 0.06


def hit_marker(u, v):
    d = 0.7071
    ticks = [((s * 0.28 * d, t * 0.28 * d), (s * 0.85 * d, t * 0.85 * d)) for s in (-1, 1) for t in (-1, 1)]
    return any(segment(u, v, a, b, 0.07) for a, b in ticks)


def pickup(u, v):
    return ring(u, v, 0.62, 0.07) or math.hypot(u, v) <= 0.14


def swap(u, v):
    arrows = [((-0.5, 0.2), (0.45, 0.2)), ((0.45, 0.2), (0.22, 0.42)), ((0.5, -0.2), (-0.45, -0.2)),
              ((-0.45, -0.2), (-0.22, -0.42))]
    return ring(u, v, 0.8, 0.06) or any(segment(u, v, a, b, 0.06) for a, b in arrows)


def no_pickup(u, v):
    return ring(u, v, 0.62, 0.08) or segment(u, v, (-0.44, -0.44), (0.44, 0.44), 0.08)


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "sprites")
    for name, shape in [("crosshair", crosshair), ("hit_marker", hit_marker), ("reticle_pickup", pickup),
                        ("reticle_swap", swap), ("reticle_no_pickup", no_pickup)]:
        png(os.path.join(out, name + ".png"), render(shape))


if __name__ == "__main__":
    main()
