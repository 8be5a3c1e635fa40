"""A small GIF89a writer with full control over every block.

Pillow's own GIF writer decides frame rectangles and disposal methods itself; the waiting
animation needs exact partial frames, disposal methods, delays and a transparent index,
so the streams are written here block by block.
"""

import struct


def _sub_blocks(data):
    out = bytearray()
    for at in range(0, len(data), 255):
        chunk = data[at:at + 255]
        out.append(len(chunk))
        out += chunk
    out.append(0)
    return bytes(out)


def lzw_encode(indices, min_code_size):
    """Variable-width LZW as GIF decoders expect it, least significant bit first."""
    clear = 1 << min_code_size
    end = clear + 1
    out = bytearray()
    buffer = 0
    count = 0

    def emit(code, width):
        nonlocal buffer, count
        buffer |= code << count
        count += width
        while count >= 8:
            out.append(buffer & 0xFF)
            buffer >>= 8
            count -= 8

    table = {(i,): i for i in range(clear)}
    next_code = end + 1
    width = min_code_size + 1
    emit(clear, width)
    prefix = ()
    for index in indices:
        candidate = prefix + (index,)
        if candidate in table:
            prefix = candidate
            continue
        emit(table[prefix], width)
        if next_code < 4096:
            table[candidate] = next_code
            next_code += 1
            if next_code > (1 << width) and width < 12:
                width += 1
        else:
            emit(clear, width)
            table = {(i,): i for i in range(clear)}
            next_code = end + 1
            width = min_code_size + 1
        prefix = (index,)
    if prefix:
        emit(table[prefix], width)
        # The decoder adds the entry of the code before this one only now, and may widen.
        if next_code == (1 << width) and width < 12:
            width += 1
    emit(end, width)
    if count:
        out.append(buffer & 0xFF)
    return bytes(out)


class Frame:
    """One image: its rectangle on the screen, palette indices row by row, timing."""

    def __init__(self, left, top, width, height, indices, delay=10, disposal=1,
                 transparent=None):
        assert len(indices) == width * height
        self.left, self.top, self.width, self.height = left, top, width, height
        self.indices = indices
        self.delay = delay
        self.disposal = disposal
        self.transparent = transparent


def write_gif(width, height, palette, frames, loop=0, comment=None):
    """palette: list of (r, g, b); frames: list of Frame. Returns the stream's bytes."""
    bits = 1
    while (1 << bits) < len(palette):
        bits += 1
    table = list(palette) + [(0, 0, 0)] * ((1 << bits) - len(palette))
    out = bytearray(b"GIF89a")
    out += struct.pack("<HHBBB", width, height, 0x80 | (bits - 1), 0, 0)
    for r, g, b in table:
        out += bytes((r, g, b))
    if len(frames) > 1:
        out += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01" + struct.pack("<H", loop) + b"\x00"
    if comment:
        out += b"\x21\xFE" + _sub_blocks(comment.encode("ascii"))
    min_code_size = max(2, bits)
    for frame in frames:
        packed = (frame.disposal << 2) | (1 if frame.transparent is not None else 0)
        out += b"\x21\xF9\x04" + struct.pack("<BHB", packed, frame.delay,
                                             frame.transparent or 0) + b"\x00"
        out += b"\x2C" + struct.pack("<HHHHB", frame.left, frame.top, frame.width,
                                     frame.height, 0)
        out.append(min_code_size)
        out += _sub_blocks(lzw_encode(frame.indices, min_code_size))
    out.append(0x3B)
    return bytes(out)
