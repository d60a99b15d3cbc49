#!/usr/bin/env python3
"""Draws the plug-in's two bitmaps (24-bit BMP): 110, the header of the dialog and the splash,
and 120, the splash picture: a row of pointed arches over a dusk gradient."""
import math, struct, sys

def bmp(path, w, h, pixel):
    row = (w * 3 + 3) & ~3
    data = bytearray()
    for y in range(h - 1, -1, -1):
        line = bytearray()
        for x in range(w):
            r, g, b = pixel(x, y, w, h)
            line += bytes((b, g, r))
        data += line + bytes(row - len(line))
    head = struct.pack('<2sIHHI', b'BM', 54 + len(data), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    open(path, 'wb').write(head + info + data)

def dusk(x, y, w, h):
    t = y / h
    return int(20 + 60 * t), int(10 + 30 * t), int(70 + 50 * (1 - t))

def arches(x, y, w, h, count):
    span = w / count
    cx = (x % span) - span / 2
    half = span * 0.32
    top = h * 0.25
    if abs(cx) < half and y > top:
        # pointed arch: two circle arcs meeting at the top
        r = half * 1.6
        inside = y > h * 0.55 or math.hypot(abs(cx) + (r - half), y - (top + r * 0.95)) < r
        if inside:
            glow = 1 - abs(cx) / half
            return int(200 + 55 * glow), int(150 + 60 * glow), int(60 + 40 * glow)
    return dusk(x, y, w, h)

out = sys.argv[1] if len(sys.argv) > 1 else '.'
bmp(out + '/header.bmp', 240, 40, lambda x, y, w, h: arches(x, y, w, h, 8))
bmp(out + '/splash.bmp', 240, 90, lambda x, y, w, h: arches(x, y, w, h, 4))
