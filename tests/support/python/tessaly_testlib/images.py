"""Small image files written from scratch: 8-bit RGB PNG and uncompressed
TGA. Standard library only."""

import struct
import zlib


def png_bytes(width, height, rgb):
    """A PNG of `rgb`, width x height pixels of three bytes, top row first."""
    row = width * 3
    raw = b"".join(b"\0" + bytes(rgb[y * row:(y + 1) * row]) for y in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def png(width, height, rows):
    """A PNG from a list of rows of (r, g, b)."""
    return png_bytes(width, height, bytes(c for row in rows for p in row for c in p))


def write_png(path, width, height, pixel):
    """Writes a PNG whose pixel (x, y) is pixel(x, y), an (r, g, b)."""
    with open(path, "wb") as fh:
        fh.write(png(width, height, [[pixel(x, y) for x in range(width)] for y in range(height)]))


def write_tga(path, width, height, pixel, top_first=False):
    """Writes an uncompressed 24-bit TGA whose row y, in the order stored,
    holds pixel(x, y): the bottom row first, TGA's usual origin, or with
    `top_first` the top row, flagged in the header."""
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, width, height, 24, 0x20 if top_first else 0)
    body = bytes(c for y in range(height) for x in range(width) for c in reversed(pixel(x, y)))
    with open(path, "wb") as fh:
        fh.write(header + body)
