#!/usr/bin/python3
"""Draws every image of Velora's skin folder and the program's icon.

    tools/skingen/skingen.py [output folder] [--icons icon folder] [--sheet contact-sheet.png]

The output folder defaults to res/skin, the icon folder (one PNG per icon size, built into the
program) to res/icon. Sizes and slice layouts are the ones the program
cuts the images by; the look is a calm blue and white one that matches the dialogs'
background (225, 232, 238) and their grey 204 border. Needs Pillow (Debian: python3-pil)
and the Noto CJK font (fonts-noto-cjk).
"""

import argparse
import math
import os
import sys

from PIL import Image, ImageDraw, ImageFilter, ImageFont

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gif_writer import Frame, write_gif  # noqa: E402

# Everything is drawn this many times larger and scaled down, for smooth edges.
S = 4
# Device pixels per pixel of the pictures being drawn: 2 for the "@2x" twins that screens with
# more device pixels than pixels take instead.
scale = 1

BACKGROUND = (225, 232, 238)
BORDER = (204, 204, 204)
BLUE = (58, 123, 213)
BLUE_DARK = (31, 95, 174)
BLUE_SOFT = (166, 196, 235)
SLATE = (74, 96, 121)
DISABLED = (176, 187, 198)
RED = (224, 70, 58)
RED_DARK = (184, 50, 42)
WHITE = (255, 255, 255)

CJK_FONT = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"
CJK_BOLD_FONT = "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc"
SIMPLIFIED_CHINESE = 2  # face index of the SC variant in the collection

CAPTION_HEIGHT = 23


# ---------------------------------------------------------------- drawing helpers

def layer(width, height):
    """A transparent layer at drawing scale and its drawing context."""
    image = Image.new("RGBA", (width * S, height * S), (0, 0, 0, 0))
    return image, ImageDraw.Draw(image)


def shrink(image):
    """Scales a drawing-scale layer down to its real size (times the output scale), alpha kept
    premultiplied."""
    size = (image.width * scale // S, image.height * scale // S)
    return image.convert("RGBa").resize(size, Image.BOX).convert("RGBA")


def box(x0, y0, x1, y1):
    return [x0 * S, y0 * S, x1 * S - 1, y1 * S - 1]


def rgba(colour, alpha=255):
    return tuple(colour[:3]) + (alpha,)


def mix(a, b, t):
    return tuple(round(a[i] + (b[i] - a[i]) * t) for i in range(3))


def vertical_gradient(width, height, top, bottom):
    image = Image.new("RGBA", (width, height))
    for y in range(height):
        colour = mix(top, bottom, y / max(1, height - 1))
        image.paste(rgba(colour), (0, y, width, y + 1))
    return image


def rounded_mask(width, height, radius, inset=0.0):
    """Drawing-scale mask of a rounded rectangle covering the layer, inset in pixels."""
    mask = Image.new("L", (width * S, height * S), 0)
    ImageDraw.Draw(mask).rounded_rectangle(
        [inset * S, inset * S, (width - inset) * S - 1, (height - inset) * S - 1],
        radius=radius * S, fill=255)
    return mask


def panel(width, height, radius, top, bottom, border, border_width=1.0):
    """A rounded button face with a gradient fill and a border, at drawing scale."""
    image = Image.new("RGBA", (width * S, height * S), (0, 0, 0, 0))
    if border is not None:
        image.paste(rgba(border), (0, 0, width * S, height * S),
                    rounded_mask(width, height, radius))
    fill = vertical_gradient(width * S, height * S, top, bottom)
    inset = border_width if border is not None else 0.0
    image.paste(fill, (0, 0), rounded_mask(width, height, max(0.0, radius - inset), inset))
    return image


def stroke(draw, points, width, colour):
    """A polyline with round joins and round ends, in real pixel coordinates."""
    scaled = [(x * S, y * S) for x, y in points]
    draw.line(scaled, fill=colour, width=round(width * S), joint="curve")
    r = width * S / 2
    for x, y in (scaled[0], scaled[-1]):
        draw.ellipse([x - r, y - r, x + r, y + r], fill=colour)


def polygon(draw, points, colour):
    draw.polygon([(x * S, y * S) for x, y in points], fill=colour)


def ellipse(draw, cx, cy, rx, ry, colour):
    draw.ellipse([(cx - rx) * S, (cy - ry) * S, (cx + rx) * S, (cy + ry) * S], fill=colour)


def cjk_font(size, bold=False):
    return ImageFont.truetype(CJK_BOLD_FONT if bold else CJK_FONT, size * S,
                              index=SIMPLIFIED_CHINESE)


def centred_text(draw, width, height, text, size, colour, bold=False, dy=0.0):
    font = cjk_font(size, bold)
    draw.text((width * S / 2, height * S / 2 + dy * S), text, font=font, fill=colour,
              anchor="mm")


def strip(slices):
    """Lays equal slices side by side."""
    width, height = slices[0].size
    image = Image.new("RGBA", (width * len(slices), height), (0, 0, 0, 0))
    for index, piece in enumerate(slices):
        image.alpha_composite(piece, (index * width, 0))
    return image


def star_points(cx, cy, outer, inner, points=5, rotation=-90.0):
    result = []
    for i in range(points * 2):
        radius = outer if i % 2 == 0 else inner
        angle = math.radians(rotation + i * 180.0 / points)
        result.append((cx + radius * math.cos(angle), cy + radius * math.sin(angle)))
    return result


# ---------------------------------------------------------------- caption and frame

def caption_colour(y, height=CAPTION_HEIGHT):
    """The caption strip's colour on row y: a light top line, a soft gradient, a rule."""
    if y == 0:
        return (252, 253, 254)
    if y == height - 1:
        return (184, 200, 214)
    return mix((244, 248, 251), (214, 226, 237), (y - 1) / (height - 3))


def caption_background(width=200):
    image = Image.new("RGB", (width, CAPTION_HEIGHT))
    for y in range(CAPTION_HEIGHT):
        image.paste(caption_colour(y), (0, y, width, y + 1))
    return image


def caption_button_slice(glyph, look):
    """One 19 by 19 caption button over the caption rows it covers (2 to 20)."""
    base = Image.new("RGBA", (19 * S, 19 * S))
    for y in range(19):
        base.paste(rgba(caption_colour(y + 2)), (0, y * S, 19 * S, (y + 1) * S))
    close = glyph == "close"
    glyph_colour = SLATE
    if look != "normal":
        if close:
            face, edge, glyph_colour = (RED, RED, WHITE) if look == "hover" else \
                (RED_DARK, RED_DARK, WHITE)
        else:
            face, edge, glyph_colour = ((214, 229, 245), (143, 179, 217), BLUE_DARK) \
                if look == "hover" else ((184, 208, 235), (110, 150, 200), BLUE_DARK)
        base.alpha_composite(panel(19, 19, 3.5, face, face, edge))
    mark, draw = layer(19, 19)
    colour = rgba(glyph_colour)
    if glyph == "min":
        draw.rectangle(box(5, 11, 14, 13), fill=colour)
    elif glyph == "max":
        draw.rectangle(box(5, 5, 14, 14), fill=colour)
        draw.rectangle(box(6, 7, 13, 13), fill=(0, 0, 0, 0))
    else:
        stroke(draw, [(5.5, 5.5), (13.5, 13.5)], 1.7, colour)
        stroke(draw, [(13.5, 5.5), (5.5, 13.5)], 1.7, colour)
    base.alpha_composite(mark)
    return shrink(base)


def caption_button_strip(glyph):
    """58 by 19: normal at 0, an unused column at 19, hover at 20, pressed at 39."""
    image = Image.new("RGBA", (58 * scale, 19 * scale))
    for y in range(19 * scale):
        image.paste(rgba(caption_colour(y // scale + 2)), (19 * scale, y, 20 * scale, y + 1))
    for left, look in ((0, "normal"), (20, "hover"), (39, "pressed")):
        image.alpha_composite(caption_button_slice(glyph, look), (left * scale, 0))
    return image.convert("RGB")


# ---------------------------------------------------------------- icons

def icon_hall(draw, cx, cy):
    polygon(draw, [(cx - 9.5, cy - 0.5), (cx, cy - 9), (cx + 9.5, cy - 0.5),
                   (cx + 7, cy - 0.5), (cx, cy - 6.3), (cx - 7, cy - 0.5)], rgba(BLUE))
    polygon(draw, [(cx - 6.5, cy - 1), (cx, cy - 6.3), (cx + 6.5, cy - 1), (cx + 6.5, cy + 8),
                   (cx - 6.5, cy + 8)], rgba(BLUE_SOFT))
    draw.rounded_rectangle([(cx - 2.2) * S, (cy + 1.5) * S, (cx + 2.2) * S, (cy + 8) * S],
                           radius=1.2 * S, fill=rgba(BLUE))


def icon_ranking(draw, cx, cy):
    for x0, x1, top, colour in ((cx - 9, cx - 3.4, cy + 1.5, BLUE_SOFT),
                                (cx - 2.8, cx + 2.8, cy - 2, BLUE),
                                (cx + 3.4, cx + 9, cy + 3.5, BLUE_SOFT)):
        draw.rounded_rectangle([x0 * S, top * S, x1 * S, (cy + 8.5) * S], radius=1.2 * S,
                               fill=rgba(colour))
    polygon(draw, star_points(cx, cy - 6.8, 3.8, 1.6), rgba(BLUE))


def person(draw, cx, cy, scale, colour):
    ellipse(draw, cx, cy - 4.2 * scale, 2.9 * scale, 2.9 * scale, colour)
    draw.pieslice([(cx - 5.6 * scale) * S, (cy + 0.2 * scale) * S, (cx + 5.6 * scale) * S,
                   (cy + 11 * scale) * S], 180, 360, fill=colour)


def icon_family(draw, cx, cy):
    person(draw, cx - 5, cy + 0.6, 0.8, rgba(BLUE_SOFT))
    person(draw, cx + 5, cy + 0.6, 0.8, rgba(BLUE_SOFT))
    person(draw, cx, cy + 2.2, 1.0, rgba(BLUE))


def icon_management(draw, cx, cy):
    for dx, dy, colour in ((-1, -1, BLUE), (1, -1, BLUE_SOFT), (-1, 1, BLUE_SOFT),
                           (1, 1, BLUE)):
        x0 = cx + (0.9 if dx > 0 else -8.5)
        y0 = cy + (0.9 if dy > 0 else -8.5)
        draw.rounded_rectangle([x0 * S, y0 * S, (x0 + 7.6) * S, (y0 + 7.6) * S],
                               radius=2 * S, fill=rgba(colour))


def icon_recharge(draw, cx, cy):
    ellipse(draw, cx + 2.5, cy + 2, 7.5, 7.5, rgba(BLUE_SOFT))
    ellipse(draw, cx - 1.5, cy - 1.5, 7.5, 7.5, rgba(BLUE))
    font = ImageFont.truetype(CJK_BOLD_FONT, 11 * S, index=SIMPLIFIED_CHINESE)
    draw.text(((cx - 1.5) * S, (cy - 1.3) * S), "¥", font=font, fill=rgba(WHITE), anchor="mm")


def icon_service(draw, cx, cy):
    draw.arc([(cx - 7.5) * S, (cy - 8.5) * S, (cx + 7.5) * S, (cy + 6.5) * S], 180, 360,
             fill=rgba(BLUE), width=round(2 * S))
    for x0 in (cx - 9, cx + 5):
        draw.rounded_rectangle([x0 * S, (cy - 2) * S, (x0 + 4) * S, (cy + 5) * S],
                               radius=1.6 * S, fill=rgba(BLUE))
    stroke(draw, [(cx + 7, cy + 5), (cx + 6, cy + 8), (cx + 1.5, cy + 8.7)], 1.4,
           rgba(BLUE_SOFT))
    ellipse(draw, cx, cy + 8.7, 1.9, 1.5, rgba(BLUE))


def glyph_back(draw, cx, cy, colour):
    stroke(draw, [(cx + 6, cy), (cx - 5.5, cy)], 2.0, colour)
    stroke(draw, [(cx - 0.5, cy - 5), (cx - 5.5, cy), (cx - 0.5, cy + 5)], 2.0, colour)


def glyph_forward(draw, cx, cy, colour):
    stroke(draw, [(cx - 6, cy), (cx + 5.5, cy)], 2.0, colour)
    stroke(draw, [(cx + 0.5, cy - 5), (cx + 5.5, cy), (cx + 0.5, cy + 5)], 2.0, colour)


def glyph_refresh(draw, cx, cy, colour):
    r = 6.0
    draw.arc([(cx - r) * S, (cy - r) * S, (cx + r) * S, (cy + r) * S], -60, 235,
             fill=colour, width=round(2 * S))
    angle = math.radians(-60)
    tip_x, tip_y = cx + r * math.cos(angle), cy + r * math.sin(angle)
    polygon(draw, [(tip_x - 4.2, tip_y - 1.2), (tip_x + 2.2, tip_y - 3.2),
                   (tip_x + 1.6, tip_y + 3.4)], colour)


def glyph_fullscreen(draw, cx, cy, colour):
    d, a = 6.5, 3.5
    for sx in (-1, 1):
        for sy in (-1, 1):
            x, y = cx + sx * d, cy + sy * d
            stroke(draw, [(x - sx * a, y), (x, y), (x, y - sy * a)], 1.9, colour)


def glyph_settings(draw, cx, cy, colour):
    teeth = 8
    points = []
    for i in range(teeth * 4):
        angle = math.radians(i * 360.0 / (teeth * 4) - 90 + 360.0 / (teeth * 8))
        radius = 7.2 if (i % 4) in (1, 2) else 5.4
        points.append((cx + radius * math.cos(angle), cy + radius * math.sin(angle)))
    polygon(draw, points, colour)
    ellipse(draw, cx, cy, 2.4, 2.4, (0, 0, 0, 0))


# ---------------------------------------------------------------- buttons

def flat_face(width, height, look):
    """The face of the flat bar buttons: nothing when idle, a soft card on hover."""
    if look == "hover":
        return panel(width, height, 5, (255, 255, 255), (240, 246, 252), (169, 196, 224))
    if look == "pressed":
        return panel(width, height, 5, (196, 217, 240), (214, 229, 245), (127, 166, 211))
    return Image.new("RGBA", (width * S, height * S), (0, 0, 0, 0))


def navigation_button(icon):
    """90 by 40, three slices; the program writes the caption over the right three
    quarters, so the picture carries only its icon in the left quarter."""
    slices = []
    for look in ("normal", "hover", "pressed"):
        face = flat_face(90, 40, look)
        mark, draw = layer(90, 40)
        icon(draw, 17.0, 20.0 + (0.5 if look == "pressed" else 0.0))
        face.alpha_composite(mark)
        slices.append(shrink(face))
    return strip(slices)


def tool_button(glyph, slices=3):
    """30 by 28 glyph buttons; a fourth slice shows the disabled look."""
    looks = ("normal", "hover", "pressed", "disabled")[:slices]
    pieces = []
    for look in looks:
        face = flat_face(30, 28, look if look != "disabled" else "normal")
        mark, draw = layer(30, 28)
        colour = {"normal": SLATE, "hover": BLUE_DARK, "pressed": BLUE_DARK,
                  "disabled": DISABLED}[look]
        glyph(draw, 15.0, 14.0 + (0.5 if look == "pressed" else 0.0), rgba(colour))
        face.alpha_composite(mark)
        pieces.append(shrink(face))
    return strip(pieces)


LIGHT_LOOKS = {
    "normal": ((250, 252, 254), (220, 231, 242), (143, 176, 208)),
    "hover": ((255, 255, 255), (231, 240, 250), (91, 143, 199)),
    "pressed": ((205, 222, 239), (226, 236, 247), (74, 125, 181)),
    "disabled": ((241, 244, 247), (236, 240, 244), (201, 210, 219)),
}
PRIMARY_LOOKS = {
    "normal": ((86, 150, 228), (47, 109, 190), (38, 94, 168)),
    "hover": ((104, 164, 236), (60, 124, 206), (44, 104, 180)),
    "pressed": ((40, 98, 172), (56, 118, 196), (32, 82, 150)),
}


def text_button(width, height, looks, text=None, text_colours=None):
    """Rounded gradient buttons; text, when given, is part of the picture."""
    pieces = []
    for look, (top, bottom, edge) in looks.items():
        face = panel(width, height, 4, top, bottom, edge)
        if text is not None:
            draw = ImageDraw.Draw(face)
            centred_text(draw, width, height, text, 13, rgba(text_colours[look]),
                         dy=0.5 if look == "pressed" else 0.0)
        pieces.append(shrink(face))
    return strip(pieces)


def dialog_button(text, primary=False, disabled_slice=False):
    looks = dict(PRIMARY_LOOKS if primary else LIGHT_LOOKS)
    if not disabled_slice:
        looks.pop("disabled", None)
    colours = {look: (WHITE if primary else (40, 52, 64)) for look in looks}
    if disabled_slice:
        colours["disabled"] = (163, 174, 185)
    return text_button(68, 24, looks, text, colours)


def search_button():
    """60 by 28; the program writes its caption over it, so it stays light."""
    looks = {look: LIGHT_LOOKS[look] for look in ("normal", "hover", "pressed")}
    return text_button(60, 28, looks)


# ---------------------------------------------------------------- tabs

def tab_button():
    """140 by 20 tabs: normal, hover and selected; the title is the program's."""
    looks = (((242, 246, 250), (222, 231, 240), (181, 198, 214), False),
             ((252, 253, 255), (233, 241, 249), (143, 176, 208), False),
             ((255, 255, 255), (247, 250, 253), (143, 176, 208), True))
    pieces = []
    for top, bottom, edge, selected in looks:
        face = Image.new("RGBA", (140 * S, 20 * S), (0, 0, 0, 0))
        outer = Image.new("L", (140 * S, 20 * S), 0)
        ImageDraw.Draw(outer).rounded_rectangle([0, 0, 140 * S - 1, 24 * S], radius=4 * S,
                                                fill=255)
        inner = Image.new("L", (140 * S, 20 * S), 0)
        ImageDraw.Draw(inner).rounded_rectangle([S, S, 139 * S - 1, 24 * S], radius=3 * S,
                                                fill=255)
        face.paste(rgba(edge), (0, 0, 140 * S, 20 * S), outer)
        face.paste(vertical_gradient(140 * S, 20 * S, top, bottom), (0, 0), inner)
        if selected:
            accent = Image.new("L", (140 * S, 20 * S), 0)
            ImageDraw.Draw(accent).rounded_rectangle([S, S, 139 * S - 1, 12 * S],
                                                     radius=3 * S, fill=255)
            ImageDraw.Draw(accent).rectangle([0, 3 * S, 140 * S, 20 * S], fill=0)
            face.paste(rgba(BLUE), (0, 0, 140 * S, 20 * S), accent)
        pieces.append(shrink(face))
    return strip(pieces)


def tab_close_button():
    """15 by 14, drawn over the tab's right end from its sixth row down."""
    pieces = []
    for look in ("normal", "hover", "pressed"):
        face, draw = layer(15, 14)
        colour = (120, 136, 152)
        if look != "normal":
            ellipse(draw, 7.5, 4.5, 4.5, 4.5, rgba(RED if look == "hover" else RED_DARK))
            colour = WHITE
        arm = 2.2
        stroke(draw, [(7.5 - arm, 4.5 - arm), (7.5 + arm, 4.5 + arm)], 1.4, rgba(colour))
        stroke(draw, [(7.5 + arm, 4.5 - arm), (7.5 - arm, 4.5 + arm)], 1.4, rgba(colour))
        pieces.append(shrink(face))
    return strip(pieces)


# ---------------------------------------------------------------- overlay, animation, icon

def help_background():
    """The simple-mode hint's panel; only its size sizes the hint, its look matches it."""
    width, height = 440, 66
    face = Image.new("RGBA", (width * S, height * S), (0, 0, 0, 0))
    radius = width * 8 // 100 / 2
    face.paste((0, 0, 0, 200), (0, 0, width * S, height * S),
               rounded_mask(width, height, radius))
    return shrink(face)


WAIT_SIZE = 32
WAIT_DOTS = 12
WAIT_RING = 11.0
WAIT_DOT = 2.3
WAIT_MATTE = (245, 245, 245)
WAIT_SHADES = {0: BLUE, 1: (104, 152, 220), 2: (150, 185, 228)}
WAIT_BASE = (201, 214, 227)


def wait_dot_centre(index):
    angle = math.radians(index * 360.0 / WAIT_DOTS - 90)
    centre = WAIT_SIZE / 2
    return centre + WAIT_RING * math.cos(angle), centre + WAIT_RING * math.sin(angle)


def wait_dots(head, dots):
    """A full-size layer with the given dots: the head, two fading followers, the rest
    in the ring's resting colour."""
    image, draw = layer(WAIT_SIZE, WAIT_SIZE)
    for index in dots:
        behind = (head - index) % WAIT_DOTS
        colour = WAIT_SHADES.get(behind, WAIT_BASE)
        x, y = wait_dot_centre(index)
        ellipse(draw, x, y, WAIT_DOT, WAIT_DOT, rgba(colour))
    return shrink(image)


def wait_animation():
    """A twelve-dot spinner. The first frame is the whole ring; each later frame redraws
    only the five dots around the moving head, over the rest of the ring (transparent
    pixels), and either leaves itself in place or restores what lay under it; the last
    frame restores the background before the loop starts again."""
    frames_rgba = []
    for head in range(WAIT_DOTS):
        dots = range(WAIT_DOTS) if head == 0 else [(head - k) % WAIT_DOTS for k in range(5)]
        frames_rgba.append(wait_dots(head, dots))

    # One palette for all frames, colours seen against a light matte; index 0 is
    # transparent.
    opaque = Image.new("RGB", (WAIT_SIZE, WAIT_SIZE * WAIT_DOTS), WAIT_MATTE)
    for index, frame in enumerate(frames_rgba):
        opaque.paste(frame, (0, index * WAIT_SIZE), frame)
    palette_image = opaque.quantize(colors=63, method=Image.Quantize.MEDIANCUT)
    flat = palette_image.getpalette()[:63 * 3]
    palette = [(255, 0, 255)] + [tuple(flat[i:i + 3]) for i in range(0, len(flat), 3)]

    frames = []
    for head, frame in enumerate(frames_rgba):
        bbox = (0, 0, WAIT_SIZE, WAIT_SIZE) if head == 0 else frame.getbbox()
        left, top, right, bottom = bbox
        matte = Image.new("RGB", frame.size, WAIT_MATTE)
        matte.paste(frame, (0, 0), frame)
        mapped = matte.quantize(palette=palette_image, dither=Image.Dither.NONE)
        indices = []
        for y in range(top, bottom):
            for x in range(left, right):
                if frame.getpixel((x, y))[3] < 72:
                    indices.append(0)
                else:
                    indices.append(mapped.getpixel((x, y)) + 1)
        last = head == WAIT_DOTS - 1
        disposal = 2 if last else (3 if head % 2 else 1)
        delay = 10 if head == 0 else 8
        frames.append(Frame(left, top, right - left, bottom - top, indices, delay=delay,
                            disposal=disposal, transparent=0))
    return write_gif(WAIT_SIZE, WAIT_SIZE, palette, frames)


def application_icon(size=256):
    face = Image.new("RGBA", (size * S, size * S), (0, 0, 0, 0))
    gradient = Image.new("RGBA", (size * S, size * S))
    draw = ImageDraw.Draw(gradient)
    for i in range(size * S * 2):
        colour = mix((88, 155, 236), (28, 86, 164), i / (size * S * 2 - 1))
        draw.line([(i, 0), (0, i)], fill=rgba(colour))
    face.paste(gradient, (0, 0), rounded_mask(size, size, size * 0.22))

    # A soft light from the top left, the star on a stage's arc, and a spark.
    shine, draw = layer(size, size)
    ellipse(draw, size * 0.3, size * 0.18, size * 0.55, size * 0.42, (255, 255, 255, 40))
    shine = shine.filter(ImageFilter.GaussianBlur(size * 0.08 * S))
    draw = ImageDraw.Draw(shine)
    polygon(draw, star_points(size / 2, size * 0.47, size * 0.3, size * 0.125),
            rgba(WHITE))
    draw.arc([size * 0.2 * S, size * 0.58 * S, size * 0.8 * S, size * 0.86 * S], 20, 160,
             fill=(255, 255, 255, 235), width=round(size * 0.045 * S))
    polygon(draw, star_points(size * 0.79, size * 0.21, size * 0.075, size * 0.022, 4, -90),
            (255, 255, 255, 220))
    mask = rounded_mask(size, size, size * 0.22)
    clipped = Image.new("RGBA", shine.size, (0, 0, 0, 0))
    clipped.paste(shine, (0, 0), mask)
    face.alpha_composite(clipped)
    return shrink(face)


# ---------------------------------------------------------------- output

def skin_images():
    """Every picture of the skin folder, by file name."""
    return dict(sliced_images(), **{
        "HelpBackGround.png": help_background(),
        "velora.png": application_icon(),
    })


def twin_images():
    """The "@2x" twins of the pictures the program cuts into slices, by file name."""
    global scale
    scale = 2
    try:
        return {name.replace(".png", "@2x.png"): image
                for name, image in sliced_images().items()}
    finally:
        scale = 1


def sliced_images():
    """The button and caption-button strips, by file name."""
    return {
        "minbtn.png": caption_button_strip("min"),
        "maxbtn.png": caption_button_strip("max"),
        "closebtn.png": caption_button_strip("close"),
        "button001.png": navigation_button(icon_hall),
        "button002.png": navigation_button(icon_ranking),
        "button003.png": navigation_button(icon_family),
        "button004.png": navigation_button(icon_management),
        "button005.png": navigation_button(icon_recharge),
        "button006.png": navigation_button(icon_service),
        "searchbtn.png": search_button(),
        "backbtn.png": tool_button(glyph_back, 4),
        "forwardbtn.png": tool_button(glyph_forward, 4),
        "setbtn.png": tool_button(glyph_settings),
        "fullscreenbtn.png": tool_button(glyph_fullscreen),
        "refresh.png": tool_button(glyph_refresh),
        "tabbnt.png": tab_button(),
        "minClosebtn.png": tab_close_button(),
        "btnApply.png": dialog_button("应用", disabled_slice=True),
        "btnOK.png": dialog_button("确定", primary=True),
        "btnCancel.png": dialog_button("取消"),
    }


def caption_gif():
    image = caption_background()
    colours = sorted(set(image.getdata()))
    index = {colour: i for i, colour in enumerate(colours)}
    indices = [index[pixel] for pixel in image.getdata()]
    return write_gif(image.width, image.height, colours,
                     [Frame(0, 0, image.width, image.height, indices, delay=0, disposal=0)])


ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)


def write_icons(folder):
    """The program's icon drawn at each size, as velora_<size>.png."""
    os.makedirs(folder, exist_ok=True)
    for size in ICON_SIZES:
        application_icon(size).save(os.path.join(folder, f"velora_{size}.png"), optimize=True)


def write_skin(folder):
    os.makedirs(folder, exist_ok=True)
    images = skin_images()
    for name, image in dict(images, **twin_images()).items():
        image.save(os.path.join(folder, name), optimize=True)
    images["velora.png"].save(os.path.join(folder, "velora.ico"),
                              sizes=[(size, size) for size in ICON_SIZES])
    with open(os.path.join(folder, "head_bg.gif"), "wb") as out:
        out.write(caption_gif())
    with open(os.path.join(folder, "Wait.gif"), "wb") as out:
        out.write(wait_animation())


def contact_sheet(folder, path):
    """Every picture at twice its size on the dialogs' background, with its name."""
    names = sorted(n for n in os.listdir(folder)
                   if n.endswith((".png", ".gif")) and "@2x" not in n)
    label_font = ImageFont.truetype(CJK_FONT, 13, index=SIMPLIFIED_CHINESE)
    rows = []
    for name in names:
        image = Image.open(os.path.join(folder, name))
        frames = []
        for index in range(getattr(image, "n_frames", 1)):
            image.seek(index)
            frames.append(image.convert("RGBA").copy())
        rows.append((name, frames))
    width = 1200
    height = sum(max(40, f[0].height * 2 + 12) + 8 for _, f in rows) + 16
    sheet = Image.new("RGB", (width, height), BACKGROUND)
    draw = ImageDraw.Draw(sheet)
    y = 8
    for name, frames in rows:
        draw.text((8, y + 4), name, font=label_font, fill=(40, 52, 64))
        x = 170
        for frame in frames[:12]:
            big = frame.resize((frame.width * 2, frame.height * 2), Image.NEAREST)
            sheet.paste(big, (x, y), big)
            x += big.width + 8
        y += max(40, frames[0].height * 2 + 12) + 8
    sheet.save(path)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder", nargs="?",
                        default=os.path.join(here, "..", "..", "res", "skin"))
    parser.add_argument("--icons", default=os.path.join(here, "..", "..", "res", "icon"),
                        help="where the icon's sizes go")
    parser.add_argument("--sheet", help="also write a contact sheet of every picture")
    arguments = parser.parse_args()
    write_skin(arguments.folder)
    write_icons(arguments.icons)
    if arguments.sheet:
        contact_sheet(arguments.folder, arguments.sheet)


if __name__ == "__main__":
    main()
