#!/usr/bin/env python3
"""Compares two pictures of the same model drawn by two renderers (file
mode's OpenGL and three.js, say), which light it differently: the model's
outline must be the same, and so must its colours, while brightness may
differ.

    compare_shots.py [options] A.png B.png

    --background R,G,B   the clear colour in bytes (default 128,179,204,
                         the viewer's)
    --min-iou X          the least intersection over union of the outlines
                         (default 0.95)
    --min-overlap X      the least overlap of the main colours (default
                         0.85)
    --min-agreement X    the least colour agreement (default 0.95)
    --diff PNG           writes a picture of the differences: the outline
                         of A only in red, of B only in blue, both in grey,
                         and places whose colours disagree in yellow

The outline is the set of pixels that differ from the background by more
than 3 in some channel. Colours are compared by hue and greyness, which
lighting changes little, not by brightness, which it changes much (and a
highlight, which adds white, lowers the saturation but keeps the hue):

- main colours: each model pixel counts in one of 12 hue classes or in
  "grey" (softly, near the borders of the classes), and the two
  pictures' shares of the classes must overlap (the sum over the classes
  of the smaller share);
- colour agreement: the picture is cut into blocks of 8 by 8 pixels, and
  in each block that the model covers in both pictures the two mean
  colours must agree: both greyish, or hues at most 30 degrees apart;
  the share of the model's area in agreeing blocks.

The first catches a missing texture or a wrong material over much of the
model, the second a wrong material on a part of it, wherever it lies.
The first counts the pixels where both pictures show the model lit (not
nearly black: there the hue is mostly rounding); in the second, dark
blocks agree with dark ones and are not counted against light ones (the
lights differ most where the surface turns away).
Brightness is not compared: a material drawn too dark or too light in
the same hue passes.

Reads PNG files through ImageMagick's convert. Exit code 0 when the
pictures match, 1 when they do not, 2 on a bad command line or unreadable
pictures.
"""

import argparse
import collections
import math
import subprocess
import sys

DEFAULT_BACKGROUND = (128, 179, 204)
BACKGROUND_TOLERANCE = 3
MIN_IOU = 0.95
MIN_OVERLAP = 0.85
MIN_AGREEMENT = 0.95

# Colour classes: 12 hues 30 degrees apart (red at 0), then grey and dark.
HUE_NAMES = ["red", "orange", "yellow", "chartreuse", "green", "spring green", "cyan", "azure",
             "blue", "violet", "magenta", "rose"]
GREY = len(HUE_NAMES)
DARK = GREY + 1
CLASS_NAMES = HUE_NAMES + ["grey", "dark"]
# Below this brightest channel a pixel is dark; between the two saturations
# a pixel goes from grey to its hue.
DARK_LEVEL = 12
GREY_SATURATION = 0.05
HUE_SATURATION = 0.35
# Blocks: size, the least share of a block the model must cover in both
# pictures. Their mean colours agree when both are greyish (saturation
# below GREYISH), when one is greyish and the other not clearly coloured
# (below COLOURED), or when their hues are at most HUE_TOLERANCE degrees
# apart.
BLOCK = 8
BLOCK_COVER = 0.5
GREYISH = 0.15
COLOURED = 0.35
HUE_TOLERANCE = 30.0


class Picture:
    """width, height and pixels as 0xRRGGBB values, row by row (the shape
    of the end-to-end harness's screenshots)."""

    def __init__(self, width, height, pixels):
        self.width, self.height, self.pixels = width, height, pixels


def read_png(path):
    """A picture from a file ImageMagick can read, as 8-bit RGB."""
    try:
        data = subprocess.run(["convert", path, "-alpha", "off", "-depth", "8", "ppm:-"],
                              check=True, capture_output=True, timeout=120).stdout
    except (OSError, subprocess.CalledProcessError) as error:
        raise ValueError("%s: cannot be read (%s)" % (path, getattr(error, "stderr", b"").decode()
                                                    or error)) from error
    # P6 <width> <height> <maxval> then the bytes; no comments are written.
    fields = data.split(maxsplit=4)
    if len(fields) < 5 or fields[0] != b"P6" or fields[3] != b"255":
        raise ValueError("%s: unexpected output from convert" % path)
    width, height = int(fields[1]), int(fields[2])
    body = fields[4]
    if len(body) < width * height * 3:
        raise ValueError("%s: truncated picture" % path)
    pixels = [(body[i] << 16) | (body[i + 1] << 8) | body[i + 2] for i in range(0, width * height * 3, 3)]
    return Picture(width, height, pixels)


def rgb(v):
    return (v >> 16) & 255, (v >> 8) & 255, v & 255


def near_colour(v, expected, tolerance):
    """Whether pixel v lies within `tolerance` of the (r, g, b) bytes in
    every channel."""
    return all(abs(a - b) <= tolerance for a, b in zip(rgb(v), expected))


def is_model(v, background, tolerance=BACKGROUND_TOLERANCE):
    r, g, b = rgb(v)
    return max(abs(r - background[0]), abs(g - background[1]), abs(b - background[2])) > tolerance


def hue_saturation(r, g, b):
    """(hue in degrees, saturation (max - min) / max, brightest channel).
    Scaling the channels alike (a brighter or darker light) leaves hue and
    saturation as they are; adding white (a highlight) leaves the hue and
    lowers the saturation."""
    hi, lo = max(r, g, b), min(r, g, b)
    if hi <= 0:
        return 0.0, 0.0, 0
    s = (hi - lo) / hi
    if hi == lo:
        return 0.0, 0.0, hi
    if hi == r:
        h = ((g - b) / (hi - lo)) % 6
    elif hi == g:
        h = (b - r) / (hi - lo) + 2
    else:
        h = (r - g) / (hi - lo) + 4
    return 60.0 * h, s, hi


def class_weights(r, g, b):
    """The colour's share in each class: {class: weight}, weights adding to
    1."""
    hue, s, hi = hue_saturation(r, g, b)
    if hi < DARK_LEVEL:
        return {DARK: 1.0}
    colour = min(1.0, max(0.0, (s - GREY_SATURATION) / (HUE_SATURATION - GREY_SATURATION)))
    weights = {}
    if colour < 1.0:
        weights[GREY] = 1.0 - colour
    if colour > 0.0:
        position = hue / 30.0
        first = int(position) % 12
        part = position - int(position)
        weights[first] = weights.get(first, 0.0) + colour * (1.0 - part)
        second = (first + 1) % 12
        weights[second] = weights.get(second, 0.0) + colour * part
    return weights


def is_lit(v):
    """Whether a pixel is bright enough for its hue to mean something."""
    return max(rgb(v)) >= DARK_LEVEL


def class_shares(picture, counted):
    """Each class's share of the pixels marked in `counted`."""
    totals = collections.defaultdict(float)
    weights_of = {}
    count = 0
    for v, keep in zip(picture.pixels, counted):
        if not keep:
            continue
        count += 1
        weights = weights_of.get(v)
        if weights is None:
            weights = weights_of[v] = class_weights(*rgb(v))
        for k, w in weights.items():
            totals[k] += w
    return {k: t / count for k, t in totals.items()} if count else {}


def main_colours(shares, least=0.05):
    """The classes holding at least `least` of the model, largest first, as
    text."""
    big = sorted(((s, k) for k, s in shares.items() if s >= least), reverse=True)
    return ", ".join("%s %.0f%%" % (CLASS_NAMES[k], 100 * s) for s, k in big) or "none"


def block_means(picture, background):
    """Per block of BLOCK x BLOCK pixels: (model pixels, mean r, g, b)."""
    columns = (picture.width + BLOCK - 1) // BLOCK
    rows = (picture.height + BLOCK - 1) // BLOCK
    sums = [[0, 0, 0, 0] for _ in range(columns * rows)]
    w = picture.width
    for y in range(picture.height):
        row = picture.pixels[y * w:(y + 1) * w]
        base = (y // BLOCK) * columns
        for x, v in enumerate(row):
            if is_model(v, background):
                cell = sums[base + x // BLOCK]
                cell[0] += 1
                cell[1] += (v >> 16) & 255
                cell[2] += (v >> 8) & 255
                cell[3] += v & 255
    return [(n, r / n, g / n, b / n) if n else (0, 0, 0, 0) for n, r, g, b in sums]


def colours_agree(a, b):
    """Whether two mean colours agree: True or False, or None when one is
    dark and the other not (the two lights differ most where the surface
    turns away, and darkness hides the hue). Greyish colours agree with
    each other and with faintly coloured ones; coloured ones agree when
    their hues are close."""
    hue_a, sat_a, hi_a = hue_saturation(*a)
    hue_b, sat_b, hi_b = hue_saturation(*b)
    if hi_a < DARK_LEVEL or hi_b < DARK_LEVEL:
        return True if hi_a < DARK_LEVEL and hi_b < DARK_LEVEL else None
    if min(sat_a, sat_b) < GREYISH:
        return max(sat_a, sat_b) < COLOURED
    turn = abs(hue_a - hue_b) % 360.0
    return min(turn, 360.0 - turn) <= HUE_TOLERANCE


def compare(a, b, background=DEFAULT_BACKGROUND, min_iou=MIN_IOU, min_overlap=MIN_OVERLAP,
            min_agreement=MIN_AGREEMENT):
    """Compares two pictures; a dict with the figures, "passed" and
    "problems" (a list of texts)."""
    if (a.width, a.height) != (b.width, b.height):
        return {"passed": False, "problems": ["the pictures' sizes differ: %dx%d and %dx%d"
                                              % (a.width, a.height, b.width, b.height)]}
    in_a = [is_model(v, background) for v in a.pixels]
    in_b = [is_model(v, background) for v in b.pixels]
    both = sum(1 for p, q in zip(in_a, in_b) if p and q)
    either = sum(1 for p, q in zip(in_a, in_b) if p or q)
    iou = both / either if either else 0.0

    # The main colours where both pictures show a lit surface: the lights
    # differ most in the dark, where one may show a surface turned away
    # that the other leaves black.
    counted = [p and q and is_lit(u) and is_lit(v) for p, q, u, v in zip(in_a, in_b, a.pixels, b.pixels)]
    shares_a, shares_b = class_shares(a, counted), class_shares(b, counted)
    overlap = sum(min(shares_a.get(k, 0.0), shares_b.get(k, 0.0)) for k in range(len(CLASS_NAMES)))

    blocks_a, blocks_b = block_means(a, background), block_means(b, background)
    area = BLOCK * BLOCK
    compared = agreeing = 0
    disagreeing_blocks = []
    for index, (ma, mb) in enumerate(zip(blocks_a, blocks_b)):
        if ma[0] < BLOCK_COVER * area or mb[0] < BLOCK_COVER * area:
            continue
        agree = colours_agree(ma[1:], mb[1:])
        if agree is None:
            continue
        weight = min(ma[0], mb[0])
        compared += weight
        if agree:
            agreeing += weight
        else:
            disagreeing_blocks.append(index)
    agreement = agreeing / compared if compared else 0.0

    result = {
        "iou": iou, "pixels_a": sum(in_a), "pixels_b": sum(in_b), "pixels_both": both,
        "colour_overlap": overlap, "colour_agreement": agreement, "blocks_compared": compared // area,
        "main_colours_a": main_colours(shares_a), "main_colours_b": main_colours(shares_b),
        "disagreeing_blocks": disagreeing_blocks, "problems": [],
    }
    if not either:
        result["problems"].append("neither picture shows anything but the background")
    elif iou < min_iou:
        result["problems"].append("the outlines differ: IoU %.3f < %.3f" % (iou, min_iou))
    if either and overlap < min_overlap:
        result["problems"].append("the main colours differ: overlap %.3f < %.3f" % (overlap, min_overlap))
    if either and agreement < min_agreement:
        result["problems"].append("the colours differ in places: agreement %.3f < %.3f"
                                  % (agreement, min_agreement))
    result["passed"] = not result["problems"]
    return result


def summary(result):
    """One line of the figures."""
    if "iou" not in result:
        return "; ".join(result["problems"])
    return ("IoU %.3f (%d and %d pixels, %d in both); main colours overlap %.3f, agree in %.3f of %d blocks; "
            "A: %s; B: %s" % (result["iou"], result["pixels_a"], result["pixels_b"], result["pixels_both"],
                              result["colour_overlap"], result["colour_agreement"], result["blocks_compared"],
                              result["main_colours_a"], result["main_colours_b"]))


def write_diff(path, a, b, background, result):
    """The differences as a PNG (through ImageMagick)."""
    columns = (a.width + BLOCK - 1) // BLOCK
    bad = set(result.get("disagreeing_blocks", []))
    body = bytearray()
    for y in range(a.height):
        for x in range(a.width):
            i = y * a.width + x
            p, q = is_model(a.pixels[i], background), is_model(b.pixels[i], background)
            if (y // BLOCK) * columns + x // BLOCK in bad and p and q:
                body += b"\xff\xd0\x00"
            elif p and q:
                body += b"\x90\x90\x90"
            elif p:
                body += b"\xe0\x20\x20"
            elif q:
                body += b"\x20\x40\xe0"
            else:
                body += b"\xff\xff\xff"
    header = b"P6 %d %d 255\n" % (a.width, a.height)
    subprocess.run(["convert", "ppm:-", path], input=header + bytes(body), check=True, timeout=120)


def parse_colour(text):
    parts = text.split(",")
    if len(parts) != 3 or not all(p.strip().isdigit() and int(p) <= 255 for p in parts):
        raise argparse.ArgumentTypeError("three bytes R,G,B expected")
    return tuple(int(p) for p in parts)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("a")
    parser.add_argument("b")
    parser.add_argument("--background", type=parse_colour, default=DEFAULT_BACKGROUND)
    parser.add_argument("--min-iou", type=float, default=MIN_IOU)
    parser.add_argument("--min-overlap", type=float, default=MIN_OVERLAP)
    parser.add_argument("--min-agreement", type=float, default=MIN_AGREEMENT)
    parser.add_argument("--diff")
    args = parser.parse_args(argv[1:])
    try:
        a, b = read_png(args.a), read_png(args.b)
    except ValueError as error:
        print("compare_shots.py: %s" % error, file=sys.stderr)
        return 2
    result = compare(a, b, args.background, args.min_iou, args.min_overlap, args.min_agreement)
    print(summary(result))
    if args.diff and "iou" in result:
        write_diff(args.diff, a, b, args.background, result)
    for problem in result["problems"]:
        print("FAILED: " + problem)
    return 0 if result["passed"] else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
