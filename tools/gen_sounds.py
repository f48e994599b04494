#!/usr/bin/env python3
"""Writes the game's placeholder sounds to content/audio/*.wav.

Every sound is synthesised from sines, sweeps and seeded noise: 16-bit mono
PCM at 22050 Hz, each file under 60 KB. The output is the same byte for byte
on every run (fixed seeds, no time stamps), so regenerating changes nothing
unless this script changes.

    python3 tools/gen_sounds.py              # write the files
    python3 tools/gen_sounds.py --manifest   # also print their audioClips entries

Only the standard library is used.
"""
import json
import math
import random
import struct
import sys
import wave
from pathlib import Path

RATE = 22050          # samples per second
MAX_BYTES = 60_000    # per file, header included
OUT = Path(__file__).resolve().parent.parent / "content" / "audio"


def seconds(n):
    return int(round(n * RATE))


def envelope(i, count, attack=0.005, release=0.02):
    """Linear fade in and out so that no sound starts or ends with a click."""
    a = max(1, seconds(attack))
    r = max(1, seconds(release))
    return min(1.0, i / a, (count - 1 - i) / r) if count > 1 else 0.0


def tone(freq, length, volume=0.5, shape="sine", attack=0.005, release=0.02):
    count = seconds(length)
    out = []
    for i in range(count):
        phase = 2 * math.pi * freq * i / RATE
        if shape == "square":
            v = 1.0 if math.sin(phase) >= 0 else -1.0
            v *= 0.5
        elif shape == "triangle":
            v = 2 / math.pi * math.asin(math.sin(phase))
        else:
            v = math.sin(phase)
        out.append(v * volume * envelope(i, count, attack, release))
    return out


def melody(notes, note_length, volume=0.35, shape="triangle"):
    """Notes as frequencies (0: rest), each `note_length` seconds."""
    out = []
    for f in notes:
        out += tone(f, note_length, volume, shape) if f else [0.0] * seconds(note_length)
    return out


def noise(length, volume, seed, decay=None, lowpass=0.0):
    """Seeded white noise, optionally decaying (time constant in seconds) and smoothed."""
    rng = random.Random(seed)
    count = seconds(length)
    out, last = [], 0.0
    for i in range(count):
        v = rng.uniform(-1, 1)
        last = lowpass * last + (1 - lowpass) * v
        g = math.exp(-i / (decay * RATE)) if decay else 1.0
        out.append(last * volume * g * envelope(i, count, 0.002, 0.01))
    return out


def mix(*tracks):
    n = max(len(t) for t in tracks)
    return [sum(t[i] for t in tracks if i < len(t)) for i in range(n)]


# Note frequencies (equal temperament, A4 = 440 Hz).
def note(name):
    names = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}
    base, octave = name[:-1], int(name[-1])
    semis = names[base[0]] + (1 if base.endswith("#") else 0) + 12 * (octave - 4)
    return 440.0 * 2 ** (semis / 12)


def notes(text):
    return [0 if n == "-" else note(n) for n in text.split()]


def siren():
    count, out, phase = seconds(1.2), [], 0.0
    for i in range(count):
        # Two sweeps up and down per file, so the loop joins smoothly.
        f = 700 + 500 * (0.5 - 0.5 * math.cos(2 * math.pi * 2 * i / count))
        phase += 2 * math.pi * f / RATE
        out.append(0.4 * math.sin(phase) * envelope(i, count, 0.01, 0.01))
    return out


def engine_loop():
    # 40 Hz and 80 Hz over exactly 20 cycles: seamless when looped.
    count = seconds(0.5)
    return [0.3 * math.sin(2 * math.pi * 40 * i / RATE) + 0.2 * math.sin(2 * math.pi * 80 * i / RATE)
            for i in range(count)]


def helicopter():
    # Blade thumps: noise pulses 12 times a second.
    base = noise(0.75, 0.6, seed=7, lowpass=0.85)
    return [v * (0.3 + 0.7 * max(0.0, math.sin(2 * math.pi * 12 * i / RATE)) ** 4) for i, v in enumerate(base)]


SOUNDS = {
    "click": lambda: tone(1800, 0.05, 0.5, "square", 0.001, 0.02),
    "music_menu": lambda: melody(notes("C4 E4 G4 E4 F4 A4 G4 E4"), 0.15),
    "music_gameplay": lambda: mix(melody(notes("A3 A3 C4 A3 D4 C4 G3 A3"), 0.15, 0.3, "square"),
                                  melody(notes("A2 - A2 - G2 - E2 -"), 0.15, 0.3)),
    "music_objective": lambda: melody(notes("E4 G4 B4 G4 E4 G4 B4 D5"), 0.15, 0.3),
    "music_complete": lambda: melody(notes("C4 E4 G4 C5 - C5"), 0.18, 0.4, "square"),
    "music_failed": lambda: melody(notes("G4 F#4 F4 E4 - D4"), 0.18, 0.4),
    "engine_loop": engine_loop,
    "siren": siren,
    "helicopter": helicopter,
    "gunshot": lambda: noise(0.25, 0.9, seed=1, decay=0.04),
    "explosion": lambda: mix(noise(1.2, 0.9, seed=2, decay=0.3, lowpass=0.9),
                             [v * math.exp(-i / (0.2 * RATE)) for i, v in enumerate(tone(55, 1.2, 0.5))]),
    "footstep": lambda: mix(noise(0.12, 0.5, seed=3, decay=0.02, lowpass=0.7), tone(90, 0.12, 0.3)),
    "pickup": lambda: tone(660, 0.08, 0.4) + tone(990, 0.12, 0.4),
    "hint": lambda: mix(tone(880, 0.4, 0.3, release=0.3), tone(1320, 0.4, 0.15, release=0.3)),
}


def write(path, samples):
    frames = b"".join(struct.pack("<h", max(-32767, min(32767, int(round(v * 32767))))) for v in samples)
    with wave.open(str(path), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)
    size = path.stat().st_size
    if size >= MAX_BYTES:
        sys.exit(f"{path.name}: {size} bytes, over the {MAX_BYTES} byte limit")
    return len(samples)


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    manifest = {}
    for name, make in SOUNDS.items():
        count = write(OUT / f"{name}.wav", make())
        manifest[name] = {"file": f"audio/{name}.wav", "length": round(count / RATE, 6),
                          "frequency": RATE, "channels": 1}
    if "--manifest" in sys.argv:
        print(json.dumps({"audioClips": manifest}, indent=2))
    else:
        print(f"wrote {len(SOUNDS)} sounds to {OUT}")


if __name__ == "__main__":
    main()
