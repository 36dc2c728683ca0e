#!/usr/bin/env python3
"""Draws the game's icon (an orange gear on a dark rounded tile) and the machine files' icon (the
gear on a light page) as PNG files, with nothing but the standard library.
  make_icons.py OUT_DIR"""
import math
import os
import struct
import sys
import zlib


def png(path, w, h, pixel):
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(w)) for y in range(h))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) + \
        chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def coverage(inside, x, y, n=4):
    """The share of the pixel at (x, y) that `inside` covers, sampled n x n."""
    hit = 0
    for i in range(n):
        for j in range(n):
            hit += inside(x + (i + 0.5) / n, y + (j + 0.5) / n)
    return hit / (n * n)


def gear(cx, cy, r, teeth=8):
    def inside(x, y):
        dx, dy = x - cx, y - cy
        d = math.hypot(dx, dy)
        a = math.atan2(dy, dx) * teeth / (2 * math.pi)
        tooth = abs((a % 1) - 0.5) < 0.25
        outer = r if tooth else r * 0.8
        return r * 0.3 < d < outer
    return inside


def rounded(x0, y0, x1, y1, rad):
    def inside(x, y):
        qx = max(x0 + rad - x, 0, x - (x1 - rad))
        qy = max(y0 + rad - y, 0, y - (y1 - rad))
        return x0 <= x <= x1 and y0 <= y <= y1 and qx * qx + qy * qy <= rad * rad
    return inside


def blend(layers, x, y):
    out = [0.0, 0.0, 0.0, 0.0]
    for inside, colour in layers:
        a = coverage(inside, x, y) * colour[3] / 255
        if a <= 0:
            continue
        for k in range(3):
            out[k] = out[k] * (1 - a) + colour[k] * a
        out[3] = out[3] * (1 - a) + 255 * a
    # Colours were mixed as if over black: undo that for the alpha channel.
    if out[3] > 0:
        for k in range(3):
            out[k] = out[k] * 255 / out[3]
    return [int(min(255, max(0, round(v)))) for v in out]


def main(out="."):
    os.makedirs(out, exist_ok=True)
    s = 256
    game = [(rounded(8, 8, s - 8, s - 8, 44), (26, 34, 50, 255)),
            (gear(s / 2, s / 2 - 8, 84, 9), (243, 156, 18, 255)),
            (rounded(s / 2 - 58, s / 2 + 88, s / 2 + 58, s / 2 + 100, 6), (60, 179, 113, 255))]
    png(os.path.join(out, "gearyard.png"), s, s, lambda x, y: blend(game, x, y))
    page = [(rounded(40, 16, s - 40, s - 16, 18), (236, 240, 246, 255)),
            (gear(s / 2, s / 2, 66, 9), (243, 156, 18, 255))]
    png(os.path.join(out, "application-x-gearyard-machine.png"), s, s, lambda x, y: blend(page, x, y))


if __name__ == "__main__":
    main(*sys.argv[1:2])
