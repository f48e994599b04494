#!/usr/bin/env python3
"""Plays the flying fixture in the viewer twice on a virtual display and
checks that the helicopter flew across the picture and its rotor turned
between the two frames.

    heli_moves.py EXE CONTENT OUT_PREFIX

The fixture's helicopter takes off and flies along +x under full lift and
throttle, seen from above by a fixed camera; its red body and its blue
rotor blade are found in each screenshot (after 30 and 90 frames). The
body's centre must have moved right by at least 40 pixels, and the blade,
seen in both, must lie at another angle (by at least 15 degrees; a blade is
the same line every half turn).
Exit 77 when there is no virtual display (ctest counts it as skipped).
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_viewer import SKIP, read_bmp, screenshot_after, virtual_display  # noqa: E402


def shape(path, wanted):
    """Pixel count, centre x and main axis angle (degrees) of the pixels wanted."""
    width, _, pixels = read_bmp(path)
    points = [(i % width, i // width) for i, p in enumerate(pixels) if wanted(p)]
    n = len(points)
    if n < 50:
        return n, None, None
    mx = sum(x for x, _ in points) / n
    my = sum(y for _, y in points) / n
    sxx = sum((x - mx) ** 2 for x, _ in points) / n
    syy = sum((y - my) ** 2 for _, y in points) / n
    sxy = sum((x - mx) * (y - my) for x, y in points) / n
    return n, mx, 0.5 * math.degrees(math.atan2(2 * sxy, sxx - syy))


def red(p):
    r, g, b = p
    return r > 90 and r > 3 * g and r > 3 * b


def blue(p):
    r, g, b = p
    return b > 90 and b > 3 * r and b > 3 * g


def main():
    exe, content, prefix = sys.argv[1], sys.argv[2], sys.argv[3]
    if not virtual_display():
        return SKIP
    bodies, blades = [], []
    for frames in (30, 90):
        out = "%s_%d.bmp" % (prefix, frames)
        failure = screenshot_after(exe, content, frames, out)
        if failure:
            print(failure)
            return 1
        count, centre, _ = shape(out, red)
        if centre is None:
            print("%s: the helicopter is not in the picture (%d red pixels)" % (out, count))
            return 1
        blade_count, _, angle = shape(out, blue)
        if angle is None:
            print("%s: the rotor is not in the picture (%d blue pixels)" % (out, blade_count))
            return 1
        print("%s: the helicopter's centre at x = %.0f, its blade at %.0f degrees" %
              (out, centre, angle))
        bodies.append(centre)
        blades.append(angle)
    moved = bodies[1] - bodies[0]
    if moved < 40:
        print("the helicopter moved %.0f pixels between the frames, expected at least 40" % moved)
        return 1
    turned = abs(blades[1] - blades[0]) % 180
    turned = min(turned, 180 - turned)
    if turned < 15:
        print("the blade lies at %.0f degrees to where it was, expected at least 15" % turned)
        return 1
    print("the helicopter moved %.0f pixels to the right; its blade turned %.0f degrees" %
          (moved, turned))
    return 0


if __name__ == "__main__":
    sys.exit(main())
