#!/usr/bin/env python3
"""Renders the program's icon, norvi.svg beside this script, into the PNG sizes the program's
windows carry (Platform/resources/data/Main/icons/norvi-<size>.png): the window icon must show
without an SVG plugin. Only what the icon uses is drawn: rectangles (with rx) and circles (with
stroke), each pixel sampled 8 x 8 times. Run it again after changing the SVG."""
import os
import struct
import sys
import xml.etree.ElementTree as ET
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SVG = os.path.join(HERE, "norvi.svg")
OUT = os.path.join(HERE, "..", "Platform", "resources", "data", "Main", "icons")
SIZES = (16, 24, 32, 48, 64, 128, 256)
SAMPLES = 8


def colour(text):
    text = text.lstrip("#")
    return tuple(int(text[i:i + 2], 16) for i in (0, 2, 4))


def shapes(path):
    """(inside(x, y) -> bool, rgb) for every painted shape, in paint order."""
    root = ET.parse(path).getroot()
    out = []
    for e in root.iter():
        tag = e.tag.split("}")[-1]
        if tag == "rect":
            x, y, w, h = (float(e.get(k)) for k in ("x", "y", "width", "height"))
            r = float(e.get("rx", "0"))

            def inside(px, py, x=x, y=y, w=w, h=h, r=r):
                if not (x <= px <= x + w and y <= py <= y + h):
                    return False
                cx = min(max(px, x + r), x + w - r)
                cy = min(max(py, y + r), y + h - r)
                return (px - cx) ** 2 + (py - cy) ** 2 <= r * r
            out.append((inside, colour(e.get("fill"))))
        elif tag == "circle":
            cx, cy, r = (float(e.get(k)) for k in ("cx", "cy", "r"))
            stroke = e.get("stroke")
            half = float(e.get("stroke-width", "1")) / 2 if stroke else 0.0
            if stroke:
                out.append((lambda px, py, cx=cx, cy=cy, r=r + half: (px - cx) ** 2 + (py - cy) ** 2 <= r * r,
                            colour(stroke)))
            out.append((lambda px, py, cx=cx, cy=cy, r=r - half: (px - cx) ** 2 + (py - cy) ** 2 <= r * r,
                        colour(e.get("fill"))))
    return out, float(root.get("width"))


def render(size, painted, extent):
    rows = []
    scale = extent / size
    for j in range(size):
        row = bytearray([0])
        for i in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sj in range(SAMPLES):
                for si in range(SAMPLES):
                    px = (i + (si + 0.5) / SAMPLES) * scale
                    py = (j + (sj + 0.5) / SAMPLES) * scale
                    rgb = None
                    for inside, c in painted:
                        if inside(px, py):
                            rgb = c
                    if rgb:
                        acc[0] += rgb[0]
                        acc[1] += rgb[1]
                        acc[2] += rgb[2]
                        acc[3] += 1
            n = SAMPLES * SAMPLES
            alpha = acc[3] / n
            if acc[3]:
                row += bytes(round(acc[k] / acc[3]) for k in range(3))
            else:
                row += b"\0\0\0"
            row.append(round(alpha * 255))
        rows.append(bytes(row))
    return b"".join(rows)


def png(size, pixels):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(pixels, 9)) + chunk(b"IEND", b"")


def main():
    painted, extent = shapes(SVG)
    os.makedirs(OUT, exist_ok=True)
    for size in SIZES:
        with open(os.path.join(OUT, "norvi-%d.png" % size), "wb") as f:
            f.write(png(size, render(size, painted, extent)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
