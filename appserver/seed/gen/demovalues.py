"""Value helpers the demo data shares: amounts, plain decimal text, colours and the logo."""
import struct
import zlib
from decimal import Decimal, ROUND_HALF_UP

EDIT_DATE = "2024-06-20 18:00:00"
TAX_RATE = Decimal("13")


def money(v):
    return Decimal(v).quantize(Decimal("0.01"), ROUND_HALF_UP)


def num(d):
    """A decimal as plain text without needless zeros."""
    d = Decimal(d)
    text = format(d.normalize(), "f")
    return text


def color_value(rgb):
    r, g, b = rgb
    return r + g * 256 + b * 65536


def tiny_png():
    """A 16 x 16 logo: a navy square with a white bar, as PNG bytes."""
    width = height = 16
    raw = b""
    for y in range(height):
        raw += b"\x00"
        for x in range(width):
            white = 4 <= x <= 11 and 6 <= y <= 9 or 6 <= x <= 9 and 3 <= y <= 12
            raw += b"\xff\xff\xff" if white else b"\x1f\x2a\x44"

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xffffffff)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
