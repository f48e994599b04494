#!/usr/bin/env python3
"""Runs `citymissions view` on a virtual display and checks its screenshot.

    run_viewer.py EXE OUT.bmp|OUT.png CHECK [viewer arguments...]

CHECK is `splash` (the last frame is not one flat colour, and the splash's
dark grey text is drawn across the middle of the 800 x 600 window) or
`ad-panel` (the ad panel covers the whole window, its buttons included).
Exit 77 when there is no virtual display to run on (ctest counts it as
skipped), 1 when the run or the check fails.
"""
import collections
import os
import shutil
import struct
import subprocess
import sys
import zlib

SKIP = 77
AD_PANEL = (18, 22, 34)  # the panel's background (viewer_ads.cpp)
TEXT = (50, 50, 50)  # a text's default colour, 0.196 grey


def read_bmp(path):
    """Pixels of a 24-bit BMP as (width, height, list of (r, g, b))."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] != b"BM":
        raise ValueError("not a BMP file")
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height, _, bpp = struct.unpack_from("<iiHH", data, 18)
    if bpp != 24:
        raise ValueError("expected 24 bits per pixel, found %d" % bpp)
    stride = (width * 3 + 3) & ~3
    pixels = []
    for y in range(abs(height)):
        row = data[offset + y * stride : offset + y * stride + width * 3]
        pixels.extend((row[i + 2], row[i + 1], row[i]) for i in range(0, width * 3, 3))
    return width, abs(height), pixels


def read_png(path):
    """Pixels of an 8-bit RGB or RGBA PNG as (width, height, list of (r, g, b))."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    at, idat, width, height, channels = 8, b"", 0, 0, 0
    while at < len(data):
        length, kind = struct.unpack_from(">I4s", data, at)
        body = data[at + 8 : at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack_from(">IIBB", body)
            if depth != 8 or colour not in (2, 6):
                raise ValueError("expected 8-bit RGB or RGBA, found depth %d colour %d" % (depth, colour))
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    prev = bytearray(stride)
    pixels = []
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1 : (y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        pixels.extend(tuple(line[i : i + 3]) for i in range(0, stride, channels))
        prev = line
    return width, height, pixels


def virtual_display():
    """The xvfb-run program, or None (said once) when it is not installed."""
    xvfb = shutil.which("xvfb-run")
    if not xvfb:
        print("xvfb-run is not installed: no display to test on")
    return xvfb


def screenshot_after(exe, content, frames, out):
    """Plays CONTENT's first scene in the viewer on a virtual display for
    FRAMES frames and writes the last one to OUT (a .bmp). Returns None, or
    what went wrong as a message (with the viewer's output)."""
    if os.path.exists(out):
        os.remove(out)
    cmd = [shutil.which("xvfb-run"), "-a", "-s", "-screen 0 1024x768x24", exe, "view",
           "--content", content, "--fresh-store", "--mute", "--frames", str(frames),
           "--screenshot", out]
    run = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                         timeout=120)
    if run.returncode != 0 or not os.path.exists(out):
        return "%s\nthe viewer exited with %d and wrote %s" % (
            run.stdout, run.returncode, "a screenshot" if os.path.exists(out) else "no screenshot")
    return None


def check_picture(width, height, pixels):
    counts = collections.Counter(pixels)
    colour, most = counts.most_common(1)[0]
    if len(counts) < 2:
        return "the frame is one flat colour %s" % (colour,)
    if most > 0.995 * len(pixels):
        return "the frame is almost one flat colour %s (%d of %d pixels)" % (colour, most, len(pixels))
    return None


def check_splash(width, height, pixels):
    problem = check_picture(width, height, pixels)
    if problem:
        return problem
    if (width, height) != (800, 600):
        return "expected the 800 x 600 window, found %d x %d" % (width, height)
    # The splash's texts ("City Missions", then the "Getting things ready..."
    # overlay over it) run across the middle of the window.
    near = lambda c: all(abs(a - b) <= 12 for a, b in zip(c, TEXT))
    text = sum(1 for y in range(230, 340) for x in range(150, 650) if near(pixels[y * width + x]))
    if text < 500:
        return "no text across the middle (%d text-coloured pixels)" % text
    return None


def check_ad_panel(width, height, pixels):
    counts = collections.Counter(pixels)
    share = counts[AD_PANEL] / len(pixels)
    if share < 0.75:
        colour, _ = counts.most_common(1)[0]
        return "the ad panel covers %.0f%% of the window (most common colour %s)" % (share * 100, colour)
    # Two buttons and the texts: more than the panel's own colour.
    others = sum(n for c, n in counts.items() if c != AD_PANEL)
    if others < 0.02 * len(pixels):
        return "the ad panel shows no buttons or texts"
    # Nothing of the game shows near the window's edges, where the banner
    # strip and the corners of the scene would be.
    inset = 6
    for x, y in ((inset, inset), (width // 2, inset), (width - inset, inset),
                 (inset, height - inset), (width // 2, height - inset), (width - inset, height - inset)):
        if pixels[y * width + x] != AD_PANEL:
            return "the game shows at (%d, %d): %s" % (x, y, pixels[y * width + x])
    return None


def check_combat(width, height, pixels):
    problem = check_picture(width, height, pixels)
    if problem:
        return problem
    # The enemy: its reddish-brown suit near the middle of the view.
    suit = sum(1 for y in range(height // 4, 3 * height // 4) for x in range(width // 4, 3 * width // 4)
               for r, g, b in [pixels[y * width + x]] if r > 40 and r > 1.6 * g and r > 1.6 * b)
    if suit < 150:
        return "no enemy in view (%d suit-coloured pixels)" % suit
    # The weapon in hand: dark gun metal in the lower right quarter.
    # (rows run bottom-up in the file)
    gun = sum(1 for y in range(0, height // 2) for x in range(width // 2, width)
              if max(pixels[y * width + x]) < 60)
    if gun < 2000:
        return "no weapon in hand (%d gun-coloured pixels)" % gun
    return None


def main():
    exe, out, check = sys.argv[1], sys.argv[2], sys.argv[3]
    args = sys.argv[4:]
    xvfb = virtual_display()
    if not xvfb:
        return SKIP
    if os.path.exists(out):
        os.remove(out)
    cmd = [xvfb, "-a", "-s", "-screen 0 1024x768x24", exe, "view", "--screenshot", out] + args
    run = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=120)
    if run.returncode != 0:
        print(run.stdout)
        print("the viewer exited with %d" % run.returncode)
        return 1
    if not os.path.exists(out):
        print(run.stdout)
        print("no screenshot was written to %s" % out)
        return 1
    width, height, pixels = (read_png if out.endswith(".png") else read_bmp)(out)
    checks = {"splash": check_splash, "ad-panel": check_ad_panel, "combat": check_combat}
    problem = checks[check](width, height, pixels)
    if problem:
        print("%s: %s" % (out, problem))
        return 1
    print("%s: %dx%d, %s check passed" % (out, width, height, check))
    return 0


if __name__ == "__main__":
    sys.exit(main())
