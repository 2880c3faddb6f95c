#!/usr/bin/python3
"""Paints the updater's skin bitmaps and icon; run by the build, output is deterministic.

Usage: generate_skin.py OUTPUT_DIR
Writes bmp<id>.bmp for every skin bitmap and update.ico. Magenta (255, 0, 255)
marks what is outside a shape; no opaque pixel is ever exactly magenta. The
narrow panels' seats are painted where ../panel_layout.h puts the controls.
"""
import math
import os
import random
import re
import struct
import sys

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont, ImageOps

FONT_PATH = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc"
MAGENTA = (255, 0, 255)
GAME_NAME = "青霄梦录"

GOLD = (236, 196, 92)
GOLD_DARK = (128, 84, 22)
GOLD_LIGHT = (255, 240, 170)


# ----------------------------------------------------------------- output

def write_bmp(path, image, mask, bits):
    """A bottom-up BI_RGB bitmap of 24 or 32 bits; masked-out pixels are magenta."""
    image = image.convert("RGB")
    width, height = image.size
    # Keep every opaque pixel off the key colour.
    near = Image.new("RGB", image.size, (254, 0, 255))
    is_key = ImageChops.invert(
        ImageChops.difference(image, Image.new("RGB", image.size, MAGENTA)).convert("L").point(
            lambda v: 255 if v else 0))
    image = Image.composite(near, image, is_key)
    if mask is not None:
        image = Image.composite(image, Image.new("RGB", image.size, MAGENTA), mask)
    if bits == 32:
        alpha = mask if mask is not None else Image.new("L", image.size, 255)
        r, g, b = image.split()
        raw = Image.merge("RGBA", (b, g, r, alpha)).tobytes()
        stride = width * 4
    else:
        r, g, b = image.split()
        raw = Image.merge("RGB", (b, g, r)).tobytes()
        stride = width * 3
    padded = (stride + 3) // 4 * 4
    rows = [raw[y * stride:(y + 1) * stride] + b"\0" * (padded - stride) for y in range(height)]
    pixels = b"".join(reversed(rows))
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(struct.pack("<2sIHHI", b"BM", 14 + 40 + len(pixels), 0, 0, 14 + 40))
        f.write(header)
        f.write(pixels)


def write_ico(path, images):
    """An icon file of 32-bit images with alpha (and the AND mask older readers need)."""
    entries = []
    blobs = []
    for image in images:
        size = image.size[0]
        r, g, b, a = image.split()
        xor = b"".join(reversed([Image.merge("RGBA", (b, g, r, a)).tobytes()[y * size * 4:(y + 1) * size * 4]
                                 for y in range(size)]))
        mask_stride = ((size + 31) // 32) * 4
        mask_rows = []
        alpha = a.tobytes()
        for y in range(size):
            row = bytearray(mask_stride)
            for x in range(size):
                if alpha[y * size + x] == 0:
                    row[x // 8] |= 0x80 >> (x % 8)
            mask_rows.append(bytes(row))
        and_mask = b"".join(reversed(mask_rows))
        header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(and_mask), 0, 0, 0, 0)
        blobs.append(header + xor + and_mask)
        entries.append(size)
    offset = 6 + 16 * len(images)
    with open(path, "wb") as f:
        f.write(struct.pack("<HHH", 0, 1, len(images)))
        for size, blob in zip(entries, blobs):
            f.write(struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(blob), offset))
            offset += len(blob)
        for blob in blobs:
            f.write(blob)


# ----------------------------------------------------------------- painting helpers

def font(size):
    return ImageFont.truetype(FONT_PATH, size)


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def vgrad(size, top, bottom):
    width, height = size
    ramp = Image.linear_gradient("L").resize((width, height))
    return Image.composite(Image.new("RGB", size, bottom), Image.new("RGB", size, top), ramp)


def hgrad(size, left, right):
    return vgrad((size[1], size[0]), left, right).transpose(Image.Transpose.ROTATE_90).transpose(
        Image.Transpose.FLIP_TOP_BOTTOM)


def noise(size, seed, blur=1.0):
    rng = random.Random(seed)
    layer = Image.frombytes("L", size, rng.randbytes(size[0] * size[1]))
    return layer.filter(ImageFilter.GaussianBlur(blur)) if blur else layer


def texture(image, seed, amount=0.07, blur=1.0):
    """Grain: a soft light/dark speckle over the picture."""
    grain = noise(image.size, seed, blur)
    grain = grain.point(lambda v: max(0, min(255, 128 + (v - 128) * 2)))
    return Image.blend(image, ImageChops.overlay(image, Image.merge("RGB", (grain, grain, grain))), amount * 2)


def rounded_mask(size, box, radius):
    mask = Image.new("L", size, 0)
    ImageDraw.Draw(mask).rounded_rectangle(box, radius=radius, fill=255)
    return mask


def union(*masks):
    result = masks[0]
    for m in masks[1:]:
        result = ImageChops.lighter(result, m)
    return result


def erode(mask, pixels):
    """Shrinks a mask; the picture's edge counts as outside."""
    padded = ImageOps.expand(mask, border=1, fill=0)
    for _ in range(pixels):
        padded = padded.filter(ImageFilter.MinFilter(3))
    return padded.crop((1, 1, 1 + mask.size[0], 1 + mask.size[1]))


def rim(image, mask, widths=((2, (60, 36, 8)), (3, GOLD), (1, GOLD_LIGHT), (1, (90, 60, 20)))):
    """Paints a layered ornamental border inside the edge of mask."""
    inner = mask
    for width, colour in widths:
        next_inner = erode(inner, width)
        ring = ImageChops.subtract(inner, next_inner)
        image.paste(colour, (0, 0), ring)
        inner = next_inner
    return inner


def gold_frame(image, box, radius=8, thickness=3):
    mask = rounded_mask(image.size, box, radius)
    rim(image, mask, ((1, (70, 44, 10)), (thickness, GOLD), (1, GOLD_LIGHT), (1, (90, 60, 20))))


def shade(image, mask, colour, opacity):
    layer = Image.new("RGB", image.size, colour)
    image.paste(Image.blend(image, layer, opacity), (0, 0), mask)


def stud(draw, cx, cy, r):
    draw.ellipse((cx - r, cy - r, cx + r, cy + r), fill=GOLD_DARK)
    draw.ellipse((cx - r + 1, cy - r + 1, cx + r - 1, cy + r - 1), fill=GOLD)
    if r >= 3:
        draw.ellipse((cx - r + 1, cy - r + 1, cx, cy), fill=GOLD_LIGHT)


def lettering(image, box, text, size, fill, stroke, stroke_width=2, shadow=True, offset=(0, 0)):
    """Text centred in box with an outline and a soft drop shadow."""
    draw = ImageDraw.Draw(image)
    f = font(size)
    left, top, right, bottom = draw.textbbox((0, 0), text, font=f, stroke_width=stroke_width)
    x = box[0] + (box[2] - box[0] - (right - left)) // 2 - left + offset[0]
    y = box[1] + (box[3] - box[1] - (bottom - top)) // 2 - top + offset[1]
    if shadow:
        layer = Image.new("L", image.size, 0)
        ImageDraw.Draw(layer).text((x + 2, y + 2), text, font=f, fill=160, stroke_width=stroke_width,
                                   stroke_fill=160)
        layer = layer.filter(ImageFilter.GaussianBlur(1.5))
        image.paste((0, 0, 0), (0, 0), layer)
    draw.text((x, y), text, font=f, fill=fill, stroke_width=stroke_width, stroke_fill=stroke)


def gloss(image, mask, box, strength=0.35):
    """A highlight over the upper part of a plate."""
    x0, y0, x1, y1 = box
    highlight = Image.new("L", image.size, 0)
    hd = ImageDraw.Draw(highlight)
    hd.rounded_rectangle((x0 + 2, y0 + 2, x1 - 2, y0 + (y1 - y0) * 0.5), radius=max(2, (y1 - y0) // 4),
                         fill=int(255 * strength))
    highlight = ImageChops.multiply(highlight.filter(ImageFilter.GaussianBlur(1.2)), mask)
    image.paste((255, 255, 255), (0, 0), highlight)


# ----------------------------------------------------------------- button strips

STATES = ("normal", "pushed", "hover", "disabled")


def plate_colours(state, palette):
    top, bottom, border, text, text_stroke = palette
    if state == "pushed":
        return mix(bottom, (0, 0, 0), 0.25), mix(top, (0, 0, 0), 0.15), border, mix(text, (0, 0, 0), 0.1), text_stroke
    if state == "hover":
        return mix(top, (255, 255, 255), 0.3), mix(bottom, top, 0.55), GOLD_LIGHT, (255, 250, 150), text_stroke
    if state == "disabled":
        grey = lambda c: (sum(c) // 3,) * 3
        return mix(grey(top), (128, 128, 128), 0.4), mix(grey(bottom), (90, 90, 90), 0.4), (150, 150, 150), (
            190, 190, 190), (70, 70, 70)
    return top, bottom, border, text, text_stroke


def frame_plate(w, h, state, label, palette, radius, studs=True, label_size=None, glyph=None):
    """One frame of a button: a rounded plate with rim, studs and lettering or a glyph."""
    top, bottom, border, text, text_stroke = plate_colours(state, palette)
    image = vgrad((w, h), top, bottom)
    image = texture(image, w * 1000 + h * 10 + STATES.index(state), 0.03, 0.6)
    mask = rounded_mask((w, h), (0, 0, w - 1, h - 1), radius)
    if state == "hover":
        glow = rounded_mask((w, h), (3, 3, w - 4, h - 4), radius).filter(ImageFilter.GaussianBlur(4))
        image.paste((255, 230, 140), (0, 0), glow.point(lambda v: v * 20 // 100))
    inner = rim(image, mask, ((1, mix(border, (0, 0, 0), 0.6)), (max(1, h // 18), border),
                              (1, mix(border, (255, 255, 255), 0.4))))
    if state != "pushed":
        gloss(image, inner, (0, 0, w, h), 0.28 if state != "disabled" else 0.12)
    else:
        shade(image, rounded_mask((w, h), (2, 2, w - 3, h // 3), radius), (0, 0, 0), 0.25)
    draw = ImageDraw.Draw(image)
    if studs and h >= 20:
        r = max(2, h // 12)
        inset = radius // 2 + r + 2
        for cx in (inset, w - 1 - inset):
            for cy in (r + 3, h - r - 4):
                if state == "disabled":
                    draw.ellipse((cx - r, cy - r, cx + r, cy + r), fill=(170, 170, 170))
                else:
                    stud(draw, cx, cy, r)
    shift = (1, 1) if state == "pushed" else (0, 0)
    if label:
        lettering(image, (0, 0, w, h), label, label_size or int(h * 0.5), text, text_stroke,
                  stroke_width=max(1, h // 25), shadow=state != "disabled", offset=shift)
    if glyph:
        glyph(draw, w, h, text, text_stroke, shift)
    return image, mask


def strip(frame_w, h, count, painter):
    images = []
    masks = []
    for state in STATES[:count]:
        image, mask = painter(state)
        images.append(image)
        masks.append(mask)
    image = Image.new("RGB", (frame_w * count, h), MAGENTA)
    mask = Image.new("L", (frame_w * count, h), 0)
    for i, (fi, fm) in enumerate(zip(images, masks)):
        image.paste(fi, (i * frame_w, 0))
        mask.paste(fm, (i * frame_w, 0))
    return image, mask


BLUE_PLATE = ((64, 112, 206), (18, 42, 118), GOLD, (255, 244, 214), (40, 22, 4))
DARK_BAR = ((40, 62, 120), (10, 22, 58), (120, 160, 230), (220, 236, 255), (6, 12, 40))
LIGHT_TAB = ((190, 222, 250), (110, 168, 226), (240, 250, 255), (24, 52, 110), (255, 255, 255))
GREEN_BUTTON = ((104, 196, 92), (30, 110, 42), (210, 240, 160), (255, 170, 40), (90, 30, 0))


def minimise_glyph(draw, w, h, colour, outline, shift):
    y = h * 2 // 3 + shift[1]
    x0, x1 = w // 4 + shift[0], w - w // 4 + shift[0]
    draw.rectangle((x0 - 1, y - 1, x1 + 1, y + 2), fill=outline)
    draw.rectangle((x0, y, x1, y + 1), fill=colour)


def cross_glyph(draw, w, h, colour, outline, shift):
    m = max(4, w // 4)
    a = (m + shift[0], m + shift[1] - 1, w - 1 - m + shift[0], h - 1 - m + shift[1] - 1)
    draw.line((a[0], a[1], a[2], a[3]), fill=outline, width=4)
    draw.line((a[0], a[3], a[2], a[1]), fill=outline, width=4)
    draw.line((a[0], a[1], a[2], a[3]), fill=colour, width=2)
    draw.line((a[0], a[3], a[2], a[1]), fill=colour, width=2)


def button_strips():
    strips = {}
    for bitmap_id, label in ((242, "开始"), (247, "设置"), (249, "退出"), (241, "更新")):
        strips[bitmap_id] = (strip(133, 50, 4, lambda s, l=label: frame_plate(
            133, 50, s, l, BLUE_PLATE, 12, label_size=26)), 24)
    for bitmap_id, glyph in ((248, minimise_glyph), (240, cross_glyph)):
        strips[bitmap_id] = (strip(21, 23, 4, lambda s, g=glyph: frame_plate(
            21, 23, s, None, BLUE_PLATE, 5, studs=False, glyph=g)), 24)
    for bitmap_id, label in ((208, "开始"), (210, "设置"), (209, "退出"), (223, "更新")):
        strips[bitmap_id] = (strip(63, 30, 4, lambda s, l=label: frame_plate(
            63, 30, s, l, DARK_BAR, 14, studs=False, label_size=16)), 24)
    for bitmap_id, glyph in ((225, minimise_glyph), (224, cross_glyph)):
        strips[bitmap_id] = (strip(16, 14, 3, lambda s, g=glyph: frame_plate(
            16, 14, s, None, LIGHT_TAB, 3, studs=False, glyph=g)), 24)
    for bitmap_id, label in ((213, "确定"), (215, "浏览"), (214, "取消")):
        strips[bitmap_id] = (strip(94, 36, 4, lambda s, l=label: frame_plate(
            94, 36, s, l, BLUE_PLATE, 9, label_size=19)), 24)
    for bitmap_id, label in ((227, "下载"), (229, "关闭")):
        strips[bitmap_id] = (strip(63, 29, 4, lambda s, l=label: frame_plate(
            63, 29, s, l, GREEN_BUTTON, 13, studs=False, label_size=16)), 32)
    return strips


# ----------------------------------------------------------------- progress bar

def progress_trough():
    w, h = 267, 21
    mask = rounded_mask((w, h), (0, 0, w - 1, h - 1), 10)
    image = vgrad((w, h), (255, 214, 150), (196, 106, 28))
    inner = rim(image, mask, ((1, (110, 50, 6)), (1, (255, 236, 200))))
    groove = rounded_mask((w, h), (3, 4, w - 4, 16), 6)
    image.paste(vgrad((w, h), (92, 40, 8), (150, 74, 18)), (0, 0), groove)
    shade(image, rounded_mask((w, h), (4, 5, w - 5, 7), 2), (0, 0, 0), 0.3)
    return image, mask


def progress_fill():
    w, h = 260, 13
    image = vgrad((w, h), (255, 236, 170), (246, 146, 30))
    draw = ImageDraw.Draw(image)
    draw.rectangle((0, 1, w - 1, 4), fill=(255, 246, 214))
    draw.line((0, h - 1, w - 1, h - 1), fill=(200, 100, 10))
    for x in range(6, w, 12):
        draw.line((x, 6, x + 5, h - 3), fill=(255, 196, 90))
    return image, None


# ----------------------------------------------------------------- scenery

def landscape(size, seed, horizon):
    w, h = size
    rng = random.Random(seed)
    image = vgrad(size, (64, 118, 206), (196, 226, 248))
    sky = image
    # Clouds: soft white ellipses.
    clouds = Image.new("L", size, 0)
    cd = ImageDraw.Draw(clouds)
    for _ in range(14):
        cx, cy = rng.randrange(w), rng.randrange(int(horizon * 0.7))
        for _ in range(6):
            rx, ry = rng.randrange(30, 80), rng.randrange(10, 26)
            ox, oy = rng.randrange(-60, 60), rng.randrange(-10, 10)
            cd.ellipse((cx + ox - rx, cy + oy - ry, cx + ox + rx, cy + oy + ry), fill=rng.randrange(150, 230))
    clouds = clouds.filter(ImageFilter.GaussianBlur(8))
    sky.paste((255, 255, 255), (0, 0), clouds)
    # Three mountain ranges, far to near.
    ranges = ((horizon - 120, 70, (120, 140, 196), (170, 186, 220)),
              (horizon - 50, 55, (70, 110, 140), (120, 160, 170)),
              (horizon + 10, 35, (56, 120, 60), (110, 170, 80)))
    for base, amp, dark, light in ranges:
        phase = [rng.random() * 6.28 for _ in range(3)]
        points = [(0, h)]
        for x in range(0, w + 8, 8):
            y = base - amp * (0.55 * math.sin(x / 97.0 + phase[0]) + 0.3 * math.sin(x / 41.0 + phase[1])
                              + 0.15 * math.sin(x / 17.0 + phase[2]))
            points.append((x, y))
        points.append((w, h))
        shape = Image.new("L", size, 0)
        ImageDraw.Draw(shape).polygon(points, fill=255)
        sky.paste(vgrad(size, light, dark), (0, 0), shape)
    # A low sun behind the ranges, and a few twinkles in the upper sky.
    glow = Image.new("L", size, 0)
    ImageDraw.Draw(glow).ellipse((w * 0.55, horizon - 200, w * 0.55 + 260, horizon + 20), fill=150)
    sky.paste((255, 236, 180), (0, 0), glow.filter(ImageFilter.GaussianBlur(40)))
    sparkle = ImageDraw.Draw(sky)
    for _ in range(26):
        x, y, r = rng.randrange(w), rng.randrange(int(horizon * 0.6)), rng.choice((1, 1, 2))
        sparkle.line((x - 2 * r, y, x + 2 * r, y), fill=(255, 255, 240))
        sparkle.line((x, y - 2 * r, x, y + 2 * r), fill=(255, 255, 240))
    # Meadow texture and a path of light.
    image = texture(sky, seed + 1, 0.05, 1.2)
    meadow = Image.new("L", size, 0)
    ImageDraw.Draw(meadow).rectangle((0, horizon + 40, w, h), fill=255)
    image.paste(vgrad(size, (96, 160, 70), (40, 96, 40)), (0, 0), meadow.filter(ImageFilter.GaussianBlur(20)))
    return image


def character(image, mask, origin, scale, feet):
    """A cartoon mage: robe, head, hair, pointed hat, and a staff with a glowing orb.

    feet is the picture row where the robe and the staff end."""
    ox, oy = origin
    s = scale
    end = (feet - oy) / s
    shape = Image.new("L", image.size, 0)
    sd = ImageDraw.Draw(shape)

    def P(x, y):
        return (ox + x * s, oy + y * s)

    robe = [P(60, 120), P(140, 120), P(190, end), P(10, end)]
    hat = [P(100, -20), P(50, 55), P(150, 55)]
    sd.polygon(robe, fill=255)
    sd.polygon(hat, fill=255)
    sd.ellipse((*P(30, 45), *P(170, 70)), fill=255)
    sd.ellipse((*P(60, 50), *P(140, 135)), fill=255)
    sd.line((*P(175, 20), *P(200, end)), fill=255, width=int(10 * s))
    sd.ellipse((*P(155, -10), *P(205, 40)), fill=255)

    draw = ImageDraw.Draw(image)
    robe_layer = Image.new("L", image.size, 0)
    ImageDraw.Draw(robe_layer).polygon(robe, fill=255)
    image.paste(hgrad(image.size, (110, 50, 160), (60, 20, 100)), (0, 0), robe_layer)
    # Embroidered stars on the robe, kept inside its outline.
    stars = Image.new("L", image.size, 0)
    star_draw = ImageDraw.Draw(stars)
    rng = random.Random(int(ox * 7 + oy))
    for _ in range(int(14 * s)):
        cx, cy = P(rng.randrange(30, 170), rng.randrange(150, int(end) - 70))
        r = max(3, int(rng.randrange(4, 8) * s))
        star_draw.polygon([(cx, cy - r), (cx + r // 3, cy - r // 3), (cx + r, cy), (cx + r // 3, cy + r // 3),
                           (cx, cy + r), (cx - r // 3, cy + r // 3), (cx - r, cy), (cx - r // 3, cy - r // 3)],
                          fill=255)
    image.paste(GOLD, (0, 0), ImageChops.multiply(stars, robe_layer))
    draw.line((*P(100, 125), *P(100, end - 2)), fill=GOLD, width=max(2, int(4 * s)))
    draw.line((*P(32, end - 60), *P(168, end - 60)), fill=GOLD, width=max(2, int(5 * s)))
    draw.ellipse((*P(60, 50), *P(140, 135)), fill=(250, 214, 180))
    draw.ellipse((*P(75, 85), *P(90, 100)), fill=(40, 30, 60))
    draw.ellipse((*P(110, 85), *P(125, 100)), fill=(40, 30, 60))
    draw.ellipse((*P(79, 88), *P(84, 93)), fill=(255, 255, 255))
    draw.ellipse((*P(114, 88), *P(119, 93)), fill=(255, 255, 255))
    draw.arc((*P(85, 100), *P(115, 122)), 20, 160, fill=(170, 60, 60), width=max(1, int(3 * s)))
    draw.ellipse((*P(66, 102), *P(80, 112)), fill=(250, 170, 160))
    draw.ellipse((*P(120, 102), *P(134, 112)), fill=(250, 170, 160))
    draw.polygon([P(58, 65), P(142, 65), P(150, 135), P(135, 90), P(65, 90), P(50, 135)], fill=(50, 40, 90))
    draw.polygon(hat, fill=(70, 30, 120))
    draw.ellipse((*P(30, 45), *P(170, 70)), fill=(90, 44, 150))
    draw.line((*P(40, 58), *P(160, 58)), fill=GOLD, width=max(2, int(4 * s)))
    draw.line((*P(175, 20), *P(200, end)), fill=(120, 76, 30), width=int(10 * s))
    glow = Image.new("L", image.size, 0)
    ImageDraw.Draw(glow).ellipse((*P(140, -25), *P(220, 55)), fill=255)
    image.paste((140, 240, 255), (0, 0), glow.filter(ImageFilter.GaussianBlur(10 * s)))
    draw.ellipse((*P(155, -10), *P(205, 40)), fill=(90, 210, 255))
    draw.ellipse((*P(162, -4), *P(180, 14)), fill=(230, 250, 255))
    mask.paste(255, (0, 0), shape)


def logo_plate(image, mask, box, title_size, subtitle=None):
    """The game's logo: a blue shield plate with gold rim and the title in gold."""
    plate = Image.new("L", image.size, 0)
    x0, y0, x1, y1 = box
    ImageDraw.Draw(plate).rounded_rectangle(box, radius=(y1 - y0) // 3, fill=255)
    ImageDraw.Draw(plate).polygon([((x0 + x1) // 2 - 30, y1 - 4), ((x0 + x1) // 2 + 30, y1 - 4),
                                   ((x0 + x1) // 2, y1 + 22)], fill=255)
    image.paste(vgrad(image.size, (40, 74, 160), (10, 24, 70)), (0, 0), plate)
    image.paste(texture(image, 77, 0.08), (0, 0), plate)
    rim(image, plate)
    lettering(image, (x0, y0, x1, y1 - (title_size // 3 if subtitle else 0)), GAME_NAME, title_size,
              (255, 222, 110), (70, 30, 0), stroke_width=3)
    if subtitle:
        lettering(image, (x0, y1 - title_size // 2 - 6, x1, y1 - 4), subtitle, max(14, title_size // 3),
                  (236, 244, 255), (10, 20, 60), stroke_width=1, shadow=False)
    mask.paste(255, (0, 0), plate)


def badge(image, box, text, colours, size):
    """A small maker's or partner's logo: rounded plate with lettering."""
    top, bottom, ink = colours
    plate = rounded_mask(image.size, box, (box[3] - box[1]) // 2)
    image.paste(vgrad(image.size, top, bottom), (0, 0), plate)
    rim(image, plate, ((1, (40, 30, 10)), (1, GOLD)))
    lettering(image, box, text, size, ink, (20, 20, 20), stroke_width=1, shadow=False)


def parchment(image, box, seed, radius=6):
    panel = rounded_mask(image.size, box, radius)
    image.paste(texture(vgrad(image.size, (250, 240, 212), (226, 206, 160)), seed, 0.05, 0.8), (0, 0), panel)
    rim(image, panel, ((1, (110, 76, 30)), (1, (200, 160, 90))))


def seat(image, box, colour=(12, 24, 56), radius=6, opacity=0.55):
    """A darker recess where a control sits, so its transparent corners show a calm ground."""
    shade(image, rounded_mask(image.size, box, radius), colour, opacity)


# Main dialog controls in window pixels at 96 pixels per inch (9-point font:
# 1.5 pixels per dialog unit, plus the one-pixel border).
MAIN_BUTTON_ROWS = (236, 289, 340, 392)  # update, settings, exit, start
MAIN_BUTTON_X = 26
MAIN_BROWSER = (169, 155, 677, 503)
MAIN_MINIMISE = (644, 122)
MAIN_CLOSE = (665, 122)
MAIN_PROGRESS = (289, 550, 556, 571)
MAIN_STATUS = (304, 575, 688, 596)
MAIN_SERVER = (305, 524, 560, 546)


def main_background():
    w, h = 904, 630
    image = landscape((w, h), 207, 330)
    # Darker towards the frame, so the eye goes to the page and the buttons.
    vignette = Image.new("L", (w, h), 255)
    ImageDraw.Draw(vignette).rounded_rectangle((60, 110, w - 60, h - 50), radius=80, fill=0)
    shade(image, vignette.filter(ImageFilter.GaussianBlur(50)), (10, 20, 50), 0.35)
    mask = rounded_mask((w, h), (6, 66, w - 7, h - 7), 28)
    rim(image, mask)
    # Corner ornaments of the frame.
    draw = ImageDraw.Draw(image)
    for cx, cy in ((22, 82), (w - 23, 82), (22, h - 23), (w - 23, h - 23)):
        stud(draw, cx, cy, 7)
    # Left column: a carved panel with four empty plates for the buttons.
    column = rounded_mask((w, h), (14, 220, 176, 452), 14)
    shade(image, column, (8, 16, 48), 0.55)
    rim(image, column, ((1, (60, 36, 8)), (2, GOLD), (1, (90, 60, 20))))
    for y in MAIN_BUTTON_ROWS:
        box = (MAIN_BUTTON_X - 4, y - 2, MAIN_BUTTON_X + 136, y + 51)
        plate = rounded_mask((w, h), box, 12)
        image.paste(vgrad((w, h), (70, 120, 210), (26, 56, 140)), (0, 0), plate)
        rim(image, plate, ((1, (20, 30, 70)), (1, (150, 180, 240))))
    # Announcement panel.
    bx0, by0, bx1, by1 = MAIN_BROWSER
    gold_frame(image, (bx0 - 8, by0 - 8, bx1 + 8, by1 + 8), radius=10, thickness=4)
    draw.rectangle((bx0 - 2, by0 - 2, bx1 + 1, by1 + 1), fill=(255, 255, 255))
    # Minimise and close seat.
    seat(image, (MAIN_MINIMISE[0] - 4, MAIN_MINIMISE[1] - 3, MAIN_CLOSE[0] + 24, MAIN_CLOSE[1] + 25))
    # Bottom: server choice, progress trough and status strip on parchment.
    parchment(image, (MAIN_SERVER[0] - 14, MAIN_SERVER[1] - 6, MAIN_STATUS[2] + 12, MAIN_STATUS[3] + 6), 2071)
    px0, py0, px1, py1 = MAIN_PROGRESS
    gold_frame(image, (px0 - 4, py0 - 3, px1 + 3, py1 + 2), radius=12, thickness=2)
    seat(image, (px0 - 1, py0, px1, py1 - 1), (90, 50, 10), 10, 0.6)
    # Character on the right, reaching above the frame.
    character(image, mask, (690, 10), 1.05, h - 12)
    # Logo plate at the upper left, reaching above the frame.
    logo_plate(image, mask, (24, 4, 340, 118), 54, "自动升级")
    # Logos at the lower left.
    badge(image, (22, 478, 168, 512), "云岚游戏", ((60, 80, 140), (20, 30, 70), (255, 230, 160)), 18)
    badge(image, (22, 520, 168, 554), "青霄工作室", ((140, 40, 40), (80, 10, 10), (255, 236, 200)), 16)
    badge(image, (22, 562, 168, 596), "绿色游戏", ((50, 120, 60), (20, 60, 30), (230, 255, 220)), 18)
    return image, mask


# Where the main window places its controls on the narrow panels: the table of
# ui/skin/panel_layout.h, in client pixels at 96 per inch.
PANEL_LAYOUT_HEADER = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir,
                                   "panel_layout.h")
PANEL_CONTROLS = ("IDC_UPDATE", "IDC_GAME_SETTINGS", "IDCANCEL", "IDC_START", "IDC_MINIMISE",
                  "IDC_CLOSE", "IDC_BROWSER", "kServerLabelId", "IDC_SERVER_1", "IDC_SERVER_2",
                  "IDC_PROGRESS", "IDC_STATUS_TEXT")


def panel_layout():
    """{control name: (left, top, right, bottom)} in client pixels, from the C++ table."""
    with open(PANEL_LAYOUT_HEADER, encoding="utf-8") as f:
        text = f.read()
    table = text[text.index("kPanelLayout[]"):]
    table = table[:table.index("};")]
    places = {}
    for name, x, y, w, h in re.findall(r"\{\s*(\w+),\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)\s*\}", table):
        places[name] = (int(x), int(y), int(x) + int(w), int(y) + int(h))
    missing = [name for name in PANEL_CONTROLS if name not in places]
    if missing:
        sys.exit("generate_skin.py: %s lacks %s" % (PANEL_LAYOUT_HEADER, ", ".join(missing)))
    return places


def client_to_panel(box, margin=0, width=546):
    """A client rectangle, grown by margin, in the pixels of a panel bitmap: the
    dialog draws its background squeezed to the client width (two pixels
    narrower than the bitmap) and at the bitmap's own height."""
    scale = width / (width - 2)
    x0, y0, x1, y1 = box
    return (int(round((x0 - margin) * scale)), y0 - margin, int(round((x1 + margin) * scale)) - 1,
            y1 + margin - 1)


def narrow_background(height, seed, variant):
    w, h = 546, height
    places = panel_layout()
    image = texture(vgrad((w, h), (52, 98, 186), (14, 34, 96)), seed, 0.06, 1.0)
    body = Image.new("L", (w, h), 0)
    bd = ImageDraw.Draw(body)
    bd.rounded_rectangle((4, 70, w - 5, h - 5), radius=16, fill=255)
    bd.ellipse((4, 20, w - 5, 160), fill=255)  # rounded top
    rim(image, body)
    draw = ImageDraw.Draw(image)
    # Corner ornaments; the upper right corner holds the minimise and close tabs.
    for cx, cy in ((19, 88), (19, h - 19), (w - 20, h - 19)):
        draw.regular_polygon((cx, cy, 8), 4, rotation=45, fill=GOLD, outline=GOLD_DARK)
        stud(draw, cx, cy, 3)
    # Seats for the 63 x 30 bars and for the 16 x 14 tabs.
    for name in ("IDC_UPDATE", "IDC_GAME_SETTINGS", "IDCANCEL", "IDC_START"):
        seat(image, client_to_panel(places[name], 3), radius=15)
    tabs = (places["IDC_MINIMISE"][0], min(places["IDC_MINIMISE"][1], places["IDC_CLOSE"][1]),
            places["IDC_CLOSE"][2], max(places["IDC_MINIMISE"][3], places["IDC_CLOSE"][3]))
    seat(image, client_to_panel(tabs, 3), radius=5, opacity=0.7)
    # Page panel.
    page = places["IDC_BROWSER"]
    gold_frame(image, client_to_panel(page, 6), radius=8, thickness=3)
    draw.rectangle(client_to_panel(page, 1), fill=(236, 244, 252))
    # Server row: a dark band for the label's light blue and the buttons' white.
    row = [places[name] for name in ("kServerLabelId", "IDC_SERVER_1", "IDC_SERVER_2")]
    row_box = (min(r[0] for r in row), min(r[1] for r in row), max(r[2] for r in row),
               max(r[3] for r in row))
    seat(image, client_to_panel(row_box, 3), radius=6, opacity=0.6)
    # Progress trough in a gold frame, on a dark seat.
    trough = places["IDC_PROGRESS"]
    gold_frame(image, client_to_panel(trough, 3), radius=12, thickness=2)
    seat(image, client_to_panel(trough, 0), (90, 50, 10), 10, 0.6)
    # Status strip along the bottom.
    seat(image, client_to_panel(places["IDC_STATUS_TEXT"], 3), radius=6, opacity=0.65)
    mask = body.copy()
    logo_plate(image, mask, (118, 0, 428, 104), 50)
    maker = ("云岚游戏", ((60, 80, 140), (20, 30, 70), (255, 230, 160)))
    portal = ("星河游戏门户", ((240, 140, 30), (180, 70, 0), (255, 255, 230)))
    bamboo = ("翠竹网游", ((50, 150, 90), (10, 80, 40), (255, 255, 220)))
    bamboo_club = ("翠竹社区", ((50, 150, 90), (10, 80, 40), (255, 255, 220)))
    if variant == 2:
        badge(image, (150, 106, 396, 134), "星河游戏门户 · 独家", portal[1], 15)
    logos = {1: (maker,), 2: (portal, maker), 3: (bamboo, maker, bamboo_club)}[variant]
    # Publisher and partner logos down the left column, under the buttons and
    # clear of the lower corner ornament.
    column_top = places["IDC_START"][3] + 14
    for i, (text, colours) in enumerate(logos):
        top = column_top + i * 30
        badge(image, (30, top, 156, top + 26), text, colours, 14)
    return image, mask


def water(image, box, seed):
    x0, y0, x1, y1 = box
    rng = random.Random(seed)
    draw = ImageDraw.Draw(image)
    band = Image.new("L", image.size, 0)
    ImageDraw.Draw(band).rectangle(box, fill=255)
    image.paste(vgrad(image.size, (40, 110, 190), (10, 50, 120)), (0, 0), band)
    for row in range(y0 + 4, y1, 7):
        phase = rng.random() * 6.28
        points = [(x, row + 2.5 * math.sin(x / 9.0 + phase)) for x in range(x0, x1 + 1, 3)]
        draw.line(points, fill=(150, 210, 250), width=1)


def settings_background():
    w, h = 327, 176
    image = texture(vgrad((w, h), (60, 108, 196), (22, 50, 120)), 212, 0.06)
    mask = rounded_mask((w, h), (0, 0, w - 1, h - 1), 14)
    water(image, (2, h - 40, w - 3, h - 3), 2121)
    rim(image, mask, ((1, (40, 24, 6)), (2, GOLD), (1, GOLD_LIGHT)))
    # Light boxes for the two radio groups and the path field (texts are black).
    parchment(image, (18, 19, 152, 88), 2122)
    parchment(image, (160, 19, 262, 88), 2123)
    parchment(image, (18, 85, 212, 130), 2124)
    # Plates for browse and OK, and the small plate of the cancel button.
    for y in (91, 130):
        seat(image, (215, y - 2, 318, y + 38), radius=10)
    seat(image, (292, 5, 320, 33), radius=6)
    return image, mask


def edition_background():
    w, h = 482, 402
    image = landscape((w, h), 232, 220)
    shade(image, Image.new("L", (w, h), 255), (10, 20, 60), 0.35)
    mask = rounded_mask((w, h), (4, 60, w - 5, h - 5), 20)
    rim(image, mask)
    # Page panel.
    gold_frame(image, (162, 116, 425, 300), radius=8, thickness=3)
    ImageDraw.Draw(image).rectangle((168, 122, 419, 294), fill=(246, 242, 228))
    # The prompt and the seats of the version choice.
    lettering(image, (168, 300, 310, 332), "请选择客户端版本：", 15, (255, 232, 140), (40, 20, 0), 1)
    seat(image, (305, 304, 424, 330), radius=4)
    seat(image, (218, 336, 300, 356), radius=4)
    seat(image, (306, 332, 412, 376), radius=10)
    character(image, mask, (8, 110), 0.62, h - 40)
    logo_plate(image, mask, (150, 2, 420, 96), 46)
    badge(image, (170, h - 30, 300, h - 8), "云岚游戏", ((60, 80, 140), (20, 30, 70), (255, 230, 160)), 14)
    badge(image, (310, h - 30, 440, h - 8), "绿色游戏", ((50, 120, 60), (20, 60, 30), (230, 255, 220)), 14)
    return image, mask


def manual_download_background():
    w, h = 228, 142
    image = texture(vgrad((w, h), (50, 96, 184), (16, 38, 100)), 228, 0.05)
    draw = ImageDraw.Draw(image)
    # Silver ornamental frame along the top.
    silver = ((80, 86, 96), (210, 216, 226), (250, 252, 255), (120, 126, 140))
    y = 2
    for colour in silver:
        draw.line((2, y, w - 3, y), fill=colour, width=1)
        y += 1
    for x in range(10, w - 6, 18):
        draw.regular_polygon((x, 10, 5), 4, rotation=45, fill=(200, 206, 218), outline=(90, 96, 110))
        draw.point((x, 10), fill=(255, 255, 255))
    draw.line((2, 17, w - 3, 17), fill=(170, 176, 190))
    draw.rectangle((0, 0, w - 1, h - 1), outline=(150, 156, 170))
    lettering(image, (8, 24, w - 8, 50), "游戏客户端版本错误！", 15, (255, 230, 130), (40, 20, 0), 1)
    lettering(image, (8, 50, w - 8, 70), "请下载更新包", 13, (220, 236, 255), (10, 20, 60), 1, False)
    lettering(image, (8, 70, w - 8, 90), "或者下载最新的客户端。", 13, (220, 236, 255), (10, 20, 60), 1, False)
    seat(image, (20, 91, 91, 126), radius=12)
    seat(image, (138, 91, 209, 126), radius=12)
    return image, None


# ----------------------------------------------------------------- icon

def icon_images():
    big = Image.new("RGBA", (256, 256), (0, 0, 0, 0))
    d = ImageDraw.Draw(big)
    d.polygon([(128, 0), (40, 110), (216, 110)], fill=(80, 36, 140, 255))
    d.ellipse((40, 80, 216, 250), fill=(250, 214, 180, 255))
    d.polygon([(40, 130), (216, 130), (226, 230), (196, 150), (60, 150), (30, 230)], fill=(50, 40, 90, 255))
    d.ellipse((8, 92, 248, 128), fill=(100, 50, 160, 255))
    d.line((22, 110, 234, 110), fill=GOLD + (255,), width=8)
    d.ellipse((78, 160, 108, 192), fill=(40, 30, 60, 255))
    d.ellipse((148, 160, 178, 192), fill=(40, 30, 60, 255))
    d.ellipse((86, 166, 96, 176), fill=(255, 255, 255, 255))
    d.ellipse((156, 166, 166, 176), fill=(255, 255, 255, 255))
    d.arc((100, 185, 156, 225), 20, 160, fill=(170, 60, 60, 255), width=6)
    d.ellipse((112, 8, 144, 40), fill=(90, 210, 255, 255))
    return [big.resize((s, s), Image.Resampling.LANCZOS) for s in (48, 32, 16, 64)]


# ----------------------------------------------------------------- main

def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    bitmaps = {
        207: (main_background(), 32),
        235: (narrow_background(544, 235, 1), 24),
        237: (narrow_background(540, 237, 2), 24),
        239: (narrow_background(540, 239, 3), 24),
        251: (progress_trough(), 24),
        253: (progress_fill(), 24),
        212: (settings_background(), 24),
        232: (edition_background(), 24),
        228: (manual_download_background(), 24),
    }
    for bitmap_id, (picture, bits) in button_strips().items():
        bitmaps[bitmap_id] = (picture, bits)
    for bitmap_id, ((image, mask), bits) in sorted(bitmaps.items()):
        write_bmp(os.path.join(out, "bmp%d.bmp" % bitmap_id), image, mask, bits)
    write_ico(os.path.join(out, "update.ico"), icon_images())


if __name__ == "__main__":
    main()
