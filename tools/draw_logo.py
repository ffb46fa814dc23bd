#!/usr/bin/python3
"""Draws the application logo: a blue rounded square holding a white "O"
whose ring opens at the upper right to let a rising cash-flow line out as an
arrow.

Usage: /usr/bin/python3 tools/draw_logo.py [output.png]   (default static/logo.png)
Needs Pillow (Debian package python3-pil).

The picture is drawn four times larger than the output and scaled down, which
gives smooth edges without any anti-aliasing support in the drawing calls.
"""
import math
import sys
from pathlib import Path

from PIL import Image, ImageDraw

SIZE = 512
SUPERSAMPLE = 4
BRAND_BLUE = (0, 120, 215, 255)  # #0078d7, the theme colour of the app
WHITE = (255, 255, 255, 255)

CORNER_RADIUS = 112
RING_CENTRE = (242, 266)
RING_OUTER = 156
RING_INNER = 102
# The ring's gap, in degrees clockwise from three o'clock.
GAP_START, GAP_END = 292, 352
# The rising line: from inside the ring up through the gap.
TREND = [(178, 304), (224, 250), (270, 290), (372, 174)]
TREND_WIDTH = 36
ARROW_LENGTH = 92
ARROW_HALF_WIDTH = 58


def scaled(value):
    return value * SUPERSAMPLE


def point(p):
    return (scaled(p[0]), scaled(p[1]))


def draw_background(draw):
    draw.rounded_rectangle(
        (0, 0, scaled(SIZE) - 1, scaled(SIZE) - 1),
        radius=scaled(CORNER_RADIUS),
        fill=BRAND_BLUE,
    )


def draw_ring(draw):
    cx, cy = RING_CENTRE
    box = (scaled(cx - RING_OUTER), scaled(cy - RING_OUTER),
           scaled(cx + RING_OUTER), scaled(cy + RING_OUTER))
    # PIL draws an arc clockwise from start to end; leaving out the gap keeps
    # the ring open where the arrow leaves it.
    draw.arc(box, start=GAP_END, end=GAP_START + 360,
             fill=WHITE, width=scaled(RING_OUTER - RING_INNER))
    round_ring_ends(draw)


def round_ring_ends(draw):
    cx, cy = RING_CENTRE
    mid = (RING_OUTER + RING_INNER) / 2
    cap = (RING_OUTER - RING_INNER) / 2
    for angle in (GAP_START, GAP_END):
        rad = math.radians(angle)
        x, y = cx + mid * math.cos(rad), cy + mid * math.sin(rad)
        draw.ellipse((scaled(x - cap), scaled(y - cap),
                      scaled(x + cap), scaled(y + cap)), fill=WHITE)


def arrow_geometry():
    (x0, y0), (x1, y1) = TREND[-2], TREND[-1]
    length = math.hypot(x1 - x0, y1 - y0)
    dx, dy = (x1 - x0) / length, (y1 - y0) / length
    tip = (x1 + dx * ARROW_LENGTH * 0.9, y1 + dy * ARROW_LENGTH * 0.9)
    base = (tip[0] - dx * ARROW_LENGTH, tip[1] - dy * ARROW_LENGTH)
    left = (base[0] - dy * ARROW_HALF_WIDTH, base[1] + dx * ARROW_HALF_WIDTH)
    right = (base[0] + dy * ARROW_HALF_WIDTH, base[1] - dx * ARROW_HALF_WIDTH)
    return tip, base, left, right


def draw_trend_arrow(draw):
    tip, base, left, right = arrow_geometry()
    # The shaft stops a little inside the head so no square end shows past it.
    inset = (base[0] + (tip[0] - base[0]) * 0.2, base[1] + (tip[1] - base[1]) * 0.2)
    line = [point(p) for p in TREND[:-1]] + [point(inset)]
    draw.line(line, fill=WHITE, width=scaled(TREND_WIDTH), joint="curve")
    cap = TREND_WIDTH / 2
    sx, sy = TREND[0]
    draw.ellipse((scaled(sx - cap), scaled(sy - cap),
                  scaled(sx + cap), scaled(sy + cap)), fill=WHITE)
    draw.polygon([point(tip), point(left), point(right)], fill=WHITE)


def draw_logo():
    image = Image.new("RGBA", (scaled(SIZE), scaled(SIZE)), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    draw_background(draw)
    draw_ring(draw)
    draw_trend_arrow(draw)
    return image.resize((SIZE, SIZE), Image.LANCZOS)


def main():
    default = Path(__file__).resolve().parent.parent / "static" / "logo.png"
    output = Path(sys.argv[1]) if len(sys.argv) > 1 else default
    draw_logo().save(output, optimize=True)
    print(f"wrote {output}")


if __name__ == "__main__":
    main()
