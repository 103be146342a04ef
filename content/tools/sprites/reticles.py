#!/usr/bin/env python3
"""Writes the crosshair sprites of the use action into content/sprites (reproducible bytes).

reticle_pickup: a hand-sized ring with a dot, something to take;
reticle_swap: a ring broken by two arrowheads, a weapon that takes the place of one carried;
reticle_no_pickup: a ring crossed out, nothing more can be taken;
reticle_aim: the plain aiming cross, a gap at the centre;
hit_marker: four diagonal ticks around the centre, a shot that landed.
Usage: reticles.py [OUTPUT_DIR]
"""
import math
import os
import struct
import sys
import zlib

SIZE = 64


def png(path, pixels):
    raw = b"".join(b"\x00" + bytes(row) for row in pixels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def render(coverage):
    """coverage(x, y) -> 0..1 with x, y in -1..1 (y up); white ink, dark outline for contrast."""
    rows = []
    for j in range(SIZE):
        row = []
        for i in range(SIZE):
            ink = shadow = 0.0
            for sj in range(4):  # 4x4 supersampling
                for si in range(4):
                    x = ((i + (si + 0.5) / 4) / SIZE) * 2 - 1
                    y = 1 - ((j + (sj + 0.5) / 4) / SIZE) * 2
                    ink += coverage(x, y)
                    shadow += max(coverage(x + dx, y + dy) for dx, dy in ((0.05, 0), (-0.05, 0), (0, 0.05), (0, -0.05)))
            ink /= 16
            shadow /= 16
            alpha = ink + (1 - ink) * shadow * 0.6
            grey = 0 if alpha == 0 else round(255 * ink / alpha)
            row += [grey, grey, grey, round(255 * alpha)]
        rows.append(row)
    return rows


def ring(x, y, radius, width):
    return 1.0 if abs(math.hypot(x, y) - radius) < width / 2 else 0.0


def dot(x, y, radius):
    return 1.0 if math.hypot(x, y) < radius else 0.0


def segment(x, y, ax, ay, bx, by, width):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    return 1.0 if math.hypot(x - ax - t * dx, y - ay - t * dy) < width / 2 else 0.0


def pickup(x, y):
    return max(ring(x, y, 0.62, 0.12), dot(x, y, 0.14))


def swap(x, y):
    a = math.degrees(math.atan2(y, x)) % 360
    broken = 0.0 if (60 < a < 100) or (240 < a < 280) else ring(x, y, 0.62, 0.12)
    heads = 0.0
    for end in (60, 240):  # arrowheads at the gaps, chasing each other round the ring
        c, s_ = math.cos(math.radians(end)), math.sin(math.radians(end))
        tx, ty = 0.62 * c, 0.62 * s_         # the tip, on the ring
        bx, by = tx + 0.22 * s_, ty - 0.22 * c  # back along the ring
        for side in (1, -1):
            heads = max(heads, segment(x, y, tx, ty, bx + side * 0.16 * c, by + side * 0.16 * s_, 0.11))
    return max(broken, heads, dot(x, y, 0.1))


def no_pickup(x, y):
    return max(ring(x, y, 0.62, 0.12), segment(x, y, -0.44, -0.44, 0.44, 0.44, 0.12))


def aim(x, y):
    arms = max(segment(x, y, 0.18, 0, 0.62, 0, 0.09), segment(x, y, -0.18, 0, -0.62, 0, 0.09),
               segment(x, y, 0, 0.18, 0, 0.62, 0.09), segment(x, y, 0, -0.18, 0, -0.62, 0.09))
    return max(arms, dot(x, y, 0.06))


def hit_marker(x, y):
    d = math.sqrt(0.5)
    return max(segment(x, y, sx * 0.3 * d, sy * 0.3 * d, sx * 0.85 * d, sy * 0.85 * d, 0.12)
               for sx in (-1, 1) for sy in (-1, 1))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "sprites")
    os.makedirs(out, exist_ok=True)
    for name, shape in (("reticle_pickup", pickup), ("reticle_swap", swap), ("reticle_no_pickup", no_pickup),
                        ("reticle_aim", aim), ("hit_marker", hit_marker)):
        png(os.path.join(out, name + ".png"), render(shape))


if __name__ == "__main__":
    main()
