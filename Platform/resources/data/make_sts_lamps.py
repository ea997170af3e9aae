#!/usr/bin/env python3
"""Writes the short-term-storage state lamps of the general page, Main/bitmaps/179.bmp (the
recorder runs: green) and 180.bmp (stopped: red), as 24-bit Windows bitmaps in the style of the
connection lamps 176 to 178: a round lamp with a dark rim and a white gleam on the dialog grey,
hard-edged. Run it from anywhere; it writes beside itself."""

import os
import struct

SIZE = 32
GREY = (192, 192, 192)
WHITE = (255, 255, 255)
LAMPS = {
    179: ((20, 110, 30), (30, 200, 60)),  # rim, body: running
    180: ((130, 20, 20), (220, 40, 40)),  # stopped
}


def pixel(x, y, rim, body):
    cx = cy = (SIZE - 1) / 2.0
    r = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
    if r > SIZE / 2.0 - 1:
        return GREY
    if r > SIZE / 2.0 - 3.5:
        return rim
    # The gleam: a small ellipse up and to the left.
    gx, gy = x - SIZE * 0.34, y - SIZE * 0.31
    if (gx / 3.6) ** 2 + (gy / 2.8) ** 2 <= 1.0:
        return WHITE
    return body


def bitmap(rim, body):
    row_bytes = (SIZE * 3 + 3) & ~3
    pixels = bytearray()
    for y in reversed(range(SIZE)):  # bottom-up
        row = bytearray()
        for x in range(SIZE):
            r, g, b = pixel(x, y, rim, body)
            row += bytes((b, g, r))
        row += bytes(row_bytes - len(row))
        pixels += row
    header = struct.pack('<IiiHHIIiiII', 40, SIZE, SIZE, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    offset = 14 + len(header)
    return b'BM' + struct.pack('<IHHI', offset + len(pixels), 0, 0, offset) + header + bytes(pixels)


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'Main', 'bitmaps')
    for number, (rim, body) in LAMPS.items():
        with open(os.path.join(folder, '%d.bmp' % number), 'wb') as out:
            out.write(bitmap(rim, body))


if __name__ == '__main__':
    main()
