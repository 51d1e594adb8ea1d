"""BMP and ICO files as the resource compiler takes them."""

import struct

BITMAPFILEHEADER_SIZE = 14
BITMAPINFOHEADER_SIZE = 40
PELS_PER_METRE = 2835  # 72 dpi; only recorded, nothing scales by it


def _row_stride(width, bits):
    return (width * bits + 31) // 32 * 4


def bmp_bytes(canvas):
    """A 24-bit uncompressed bottom-up BMP of the canvas."""
    stride = _row_stride(canvas.w, 24)
    image = bytearray()
    for y in range(canvas.h - 1, -1, -1):
        row = bytearray()
        for x in range(canvas.w):
            r, g, b = canvas.get(x, y)
            row += bytes((b, g, r))
        row += bytes(stride - len(row))
        image += row
    offset = BITMAPFILEHEADER_SIZE + BITMAPINFOHEADER_SIZE
    header = struct.pack("<2sIHHI", b"BM", offset + len(image), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", BITMAPINFOHEADER_SIZE, canvas.w, canvas.h, 1, 24, 0,
                       len(image), PELS_PER_METRE, PELS_PER_METRE, 0, 0)
    return header + info + bytes(image)


def _icon_image(canvas, alpha):
    """One icon image: 32-bit BGRA colour rows and the 1-bit AND mask, both bottom-up.

    The AND mask still matters: programs that draw the icon without its alpha channel (and the
    task bar of some shells) take transparency from it.
    """
    colour = bytearray()
    for y in range(canvas.h - 1, -1, -1):
        for x in range(canvas.w):
            r, g, b = canvas.get(x, y)
            a = round(alpha.cov[y * alpha.w + x] * 255)
            colour += bytes((b, g, r, a))
    mask_stride = _row_stride(canvas.w, 1)
    and_mask = bytearray()
    for y in range(canvas.h - 1, -1, -1):
        row = bytearray(mask_stride)
        for x in range(canvas.w):
            if alpha.cov[y * alpha.w + x] < 0.5:
                row[x // 8] |= 0x80 >> (x % 8)
        and_mask += row
    # An icon's header gives the height of colour and mask together.
    info = struct.pack("<IiiHHIIiiII", BITMAPINFOHEADER_SIZE, canvas.w, canvas.h * 2, 1, 32, 0,
                       len(colour) + len(and_mask), 0, 0, 0, 0)
    return info + bytes(colour) + bytes(and_mask)


def ico_bytes(images):
    """An ICO file of (canvas, alpha mask) pairs, each at most 255 pixels square."""
    blobs = [_icon_image(c, a) for c, a in images]
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for (canvas, _), blob in zip(images, blobs):
        out += struct.pack("<BBBBHHII", canvas.w, canvas.h, 0, 0, 1, 32, len(blob), offset)
        offset += len(blob)
    for blob in blobs:
        out += blob
    return bytes(out)
