#!/usr/bin/env python3
"""Writes the minimap's sprites into content/sprites (reproducible bytes).

map_disc: the radar's face, smoked glass with two faint range rings, a cross and a pale rim;
map_arrow: the player, a pale chevron pointing up the map;
map_objective: where the story wants you, a blood-red diamond with a dark edge;
map_item: something to pick up or carry, a small amber dot.
Usage: map.py [OUTPUT_DIR]
"""
import math
import os
import sys

from reticles import SIZE, dot, png, ring, segment


def paint(layers):
    """layers: (coverage(x, y) -> 0..1, (r, g, b, a)) back to front, x and y in -1..1, y up."""
    rows = []
    for j in range(SIZE):
        row = []
        for i in range(SIZE):
            acc = [0.0, 0.0, 0.0, 0.0]  # premultiplied
            for sj in range(4):  # 4x4 supersampling
                for si in range(4):
                    x = ((i + (si + 0.5) / 4) / SIZE) * 2 - 1
                    y = 1 - ((j + (sj + 0.5) / 4) / SIZE) * 2
                    r = g = b = a = 0.0
                    for coverage, (cr, cg, cb, ca) in layers:
                        k = coverage(x, y) * ca
                        r, g, b, a = cr * k + r * (1 - k), cg * k + g * (1 - k), cb * k + b * (1 - k), k + a * (1 - k)
                    acc = [acc[0] + r, acc[1] + g, acc[2] + b, acc[3] + a]
            a = acc[3] / 16
            rgb = [0, 0, 0] if a == 0 else [round(255 * min(1.0, c / 16 / a)) for c in acc[:3]]
            row += rgb + [round(255 * a)]
        rows.append(row)
    return rows


def disc():
    return paint([
        (lambda x, y: dot(x, y, 0.97), (0.03, 0.04, 0.05, 0.62)),
        (lambda x, y: max(ring(x, y, 0.33, 0.025), ring(x, y, 0.66, 0.025)), (0.55, 0.62, 0.58, 0.35)),
        (lambda x, y: max(segment(x, y, -0.95, 0, 0.95, 0, 0.02), segment(x, y, 0, -0.95, 0, 0.95, 0.02)),
         (0.55, 0.62, 0.58, 0.25)),
        (lambda x, y: ring(x, y, 0.95, 0.05), (0.72, 0.76, 0.7, 0.8)),
    ])


def chevron(x, y):
    return max(segment(x, y, 0, 0.62, -0.46, -0.5, 0.2), segment(x, y, 0, 0.62, 0.46, -0.5, 0.2),
               segment(x, y, -0.46, -0.5, 0, -0.18, 0.16), segment(x, y, 0.46, -0.5, 0, -0.18, 0.16))


def arrow():
    return paint([(lambda x, y: chevron(x, y), (0.9, 0.92, 0.86, 1.0))])


def diamond(x, y, r):
    return 1.0 if abs(x) + abs(y) < r else 0.0


def objective():
    return paint([(lambda x, y: diamond(x, y, 0.9), (0.08, 0.0, 0.0, 0.9)),
                  (lambda x, y: diamond(x, y, 0.66), (0.78, 0.08, 0.06, 1.0))])


def item():
    return paint([(lambda x, y: dot(x, y, 0.7), (0.1, 0.06, 0.0, 0.85)),
                  (lambda x, y: dot(x, y, 0.5), (0.95, 0.68, 0.2, 1.0))])


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "sprites")
    os.makedirs(out, exist_ok=True)
    for name, make in (("map_disc", disc), ("map_arrow", arrow), ("map_objective", objective), ("map_item", item)):
        png(os.path.join(out, name + ".png"), make())


if __name__ == "__main__":
    main()
