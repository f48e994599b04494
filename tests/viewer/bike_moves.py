#!/usr/bin/env python3
"""Plays the riding fixture in the viewer twice on a virtual display and
checks that the bike moved across the picture between the two frames.

    bike_moves.py EXE CONTENT OUT_PREFIX

The fixture's bike rides off along +x under full throttle in front of a
fixed camera; its red body is found in each screenshot (after 30 and 90
frames) and its centre must have moved right by at least 60 pixels.
Exit 77 when there is no virtual display (ctest counts it as skipped).
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_viewer import SKIP, read_bmp, screenshot_after, virtual_display  # noqa: E402


def red_centre(path):
    width, height, pixels = read_bmp(path)
    xs = [i % width for i, (r, g, b) in enumerate(pixels) if r > 90 and r > 3 * g and r > 3 * b]
    if len(xs) < 50:
        return None, len(xs)
    return sum(xs) / len(xs), len(xs)


def main():
    exe, content, prefix = sys.argv[1], sys.argv[2], sys.argv[3]
    if not virtual_display():
        return SKIP
    centres = []
    for frames in (30, 90):
        out = "%s_%d.bmp" % (prefix, frames)
        failure = screenshot_after(exe, content, frames, out)
        if failure:
            print(failure)
            return 1
        centre, count = red_centre(out)
        if centre is None:
            print("%s: the bike is not in the picture (%d red pixels)" % (out, count))
            return 1
        print("%s: the bike's centre at x = %.0f (%d pixels)" % (out, centre, count))
        centres.append(centre)
    if centres[1] - centres[0] < 60:
        print("the bike moved %.0f pixels between the frames, expected at least 60" %
              (centres[1] - centres[0]))
        return 1
    print("the bike moved %.0f pixels to the right" % (centres[1] - centres[0]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
