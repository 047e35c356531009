#!/usr/bin/env python3
"""Makes the game's generated content: the sound cues and the logo.

    python3 Tools/generate_content.py            # everything
    python3 Tools/generate_content.py sounds     # Content/Vantorel/Audio/SW_*.wav
    python3 Tools/generate_content.py logo       # Content/Vantorel/UI/T_Logo.png

Standard library only; the output is the same bytes on every run.
"""

import math
import os
import struct
import sys
import wave
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
AUDIO_DIR = os.path.join(ROOT, "Content", "Vantorel", "Audio")
UI_DIR = os.path.join(ROOT, "Content", "Vantorel", "UI")

# ---------------------------------------------------------------------------
# Sounds
# ---------------------------------------------------------------------------

RATE = 48000
PEAK_DBFS = -12.0
FADE_OUT = 0.008  # seconds of raised-cosine fade at the very end


def tone(duration, f0, f1=None, attack=0.004, decay=0.1, shape="sine", partials=((1.0, 1.0),), start=0.0, gain=1.0):
    """One voice: a (possibly sweeping) tone with a quick attack and an exponential decay."""
    return dict(duration=duration, f0=f0, f1=f1 if f1 is not None else f0, attack=attack, decay=decay, shape=shape,
                partials=partials, start=start, gain=gain)


def oscillator(shape, phase):
    if shape == "triangle":
        x = (phase / (2.0 * math.pi)) % 1.0
        return 4.0 * abs(x - 0.5) - 1.0
    # "soft": a sine with a touch of its third, rounder than a triangle
    if shape == "soft":
        return math.sin(phase) + 0.12 * math.sin(3.0 * phase)
    return math.sin(phase)


def render_voice(voice, out):
    n = int(round(voice["duration"] * RATE))
    first = int(round(voice["start"] * RATE))
    f0, f1 = voice["f0"], voice["f1"]
    attack, decay = voice["attack"], voice["decay"]
    phases = [0.0] * len(voice["partials"])
    for i in range(n):
        t = i / RATE
        # exponential sweep from f0 to f1 over the voice
        f = f0 * (f1 / f0) ** (i / max(1, n - 1))
        env = math.exp(-t / decay)
        if t < attack:
            env *= 0.5 - 0.5 * math.cos(math.pi * t / attack)
        value = 0.0
        for k, (ratio, amp) in enumerate(voice["partials"]):
            phases[k] += 2.0 * math.pi * f * ratio / RATE
            value += amp * oscillator(voice["shape"], phases[k])
        index = first + i
        if index < len(out):
            out[index] += voice["gain"] * env * value


def noise_sweep(duration, cutoff0, cutoff1, out, gain=1.0, seed=12345):
    """Low-passed noise whose level swells and then stops: a whoosh played backwards."""
    n = min(len(out), int(round(duration * RATE)))
    state = seed
    low1 = low2 = 0.0
    for i in range(n):
        state = (1103515245 * state + 12345) & 0x7FFFFFFF
        white = state / 0x3FFFFFFF - 1.0
        u = i / max(1, n - 1)
        cutoff = cutoff0 * (cutoff1 / cutoff0) ** u
        a = 1.0 - math.exp(-2.0 * math.pi * cutoff / RATE)
        low1 += a * (white - low1)
        low2 += a * (low1 - low2)
        swell = u ** 2.2
        out[i] += gain * swell * low2


def finish(samples):
    """Fades the tail, scales to the target peak and quantises to 16 bits."""
    n = len(samples)
    fade = int(FADE_OUT * RATE)
    for i in range(fade):
        samples[n - 1 - i] *= 0.5 - 0.5 * math.cos(math.pi * i / fade)
    samples[0] = 0.0
    peak = max(abs(s) for s in samples) or 1.0
    scale = 10.0 ** (PEAK_DBFS / 20.0) * 32767.0 / peak
    return [max(-32768, min(32767, int(round(s * scale)))) for s in samples]


def make_sound(duration, voices, extra=None):
    samples = [0.0] * int(round(duration * RATE))
    for voice in voices:
        render_voice(voice, samples)
    if extra:
        extra(samples)
    return finish(samples)


NOTE = {"C4": 261.63, "G4": 392.00, "A4": 440.00, "C5": 523.25, "E5": 659.25, "G5": 783.99, "A5": 880.00,
        "C6": 1046.50, "E6": 1318.51}

GLASS = ((1.0, 1.0), (2.76, 0.28), (5.40, 0.08))
BELL = ((1.0, 1.0), (2.0, 0.18), (3.0, 0.05))


def rewind_extra(samples):
    noise_sweep(len(samples) / RATE, 300.0, 5000.0, samples, gain=1.6)


SOUNDS = {
    # a soft tick
    "Move": lambda: make_sound(0.07, [tone(0.07, 1500.0, 1150.0, attack=0.0015, decay=0.012, shape="soft"),
                                      tone(0.07, 620.0, 560.0, attack=0.002, decay=0.02, gain=0.5)]),
    # a dull low thud
    "Bump": lambda: make_sound(0.16, [tone(0.16, 150.0, 68.0, attack=0.003, decay=0.04, shape="soft"),
                                      tone(0.05, 420.0, 260.0, attack=0.001, decay=0.008, gain=0.25)]),
    # a rising two-note
    "DoorOpen": lambda: make_sound(0.3, [tone(0.3, NOTE["C5"], attack=0.004, decay=0.06, shape="triangle", gain=0.9),
                                         tone(0.21, NOTE["G5"], attack=0.004, decay=0.07, shape="triangle", start=0.09)]),
    # a falling two-note
    "DoorClose": lambda: make_sound(0.3, [tone(0.3, NOTE["G5"], attack=0.004, decay=0.06, shape="triangle", gain=0.9),
                                          tone(0.21, NOTE["C5"], attack=0.004, decay=0.07, shape="triangle", start=0.09)]),
    # a short descending glassy tone
    "EchoDie": lambda: make_sound(0.36, [tone(0.36, NOTE["E6"], NOTE["A5"] * 0.75, attack=0.003, decay=0.09,
                                              partials=GLASS)]),
    # a low falling tone
    "Die": lambda: make_sound(0.55, [tone(0.55, 330.0, 98.0, attack=0.006, decay=0.16, shape="soft"),
                                     tone(0.55, 165.0, 49.0, attack=0.006, decay=0.2, gain=0.6)]),
    # a bright rising arpeggio
    "Win": lambda: make_sound(0.8, [tone(0.8 - 0.085 * i, NOTE[name], attack=0.004, decay=0.2, partials=BELL,
                                         start=0.085 * i, gain=0.8 + 0.1 * i)
                                    for i, name in enumerate(("C5", "E5", "G5", "C6"))]),
    # a reversed whoosh with a sweep under it
    "Rewind": lambda: make_sound(0.42, [tone(0.42, 220.0, 880.0, attack=0.3, decay=1.0, gain=0.35)], rewind_extra),
    # a quick soft blip
    "Undo": lambda: make_sound(0.09, [tone(0.09, NOTE["A5"], NOTE["E5"], attack=0.002, decay=0.022, shape="soft")]),
}


def write_wav(path, samples):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(struct.pack("<%dh" % len(samples), *samples))


def sounds():
    for name, make in SOUNDS.items():
        path = os.path.join(AUDIO_DIR, "SW_%s.wav" % name)
        write_wav(path, make())
        print(os.path.relpath(path, ROOT))


# ---------------------------------------------------------------------------
# Logo
# ---------------------------------------------------------------------------

LOGO_W, LOGO_H = 1024, 460
SS = 4  # supersampling per axis
CAP = 100.0  # glyph units: cap height


def rect(x0, y0, x1, y1):
    return [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]


def arc(cx, cy, r, a0, a1, steps=24):
    return [(cx + r * math.cos(a0 + (a1 - a0) * i / steps), cy + r * math.sin(a0 + (a1 - a0) * i / steps))
            for i in range(steps + 1)]


def superellipse(cx, cy, rx, ry, power=2.5, steps=96):
    points = []
    for i in range(steps):
        a = 2.0 * math.pi * i / steps
        c, s = math.cos(a), math.sin(a)
        points.append((cx + rx * math.copysign(abs(c) ** (2.0 / power), c),
                       cy + ry * math.copysign(abs(s) ** (2.0 / power), s)))
    return points


# Block letters in glyph units (y down, cap height 100, stroke 22). Each glyph is its width and
# a list of shapes; a shape is a list of contours filled even-odd, and shapes are unioned.
STROKE = 22.0


def glyphs():
    t = STROKE
    bowl_r = 32.0
    return {
        "V": (100.0, [[[(0, 0), (24, 0), (50, 72), (76, 0), (100, 0), (62, 100), (38, 100)]]]),
        "A": (100.0, [[[(38, 0), (62, 0), (100, 100), (76, 100), (50, 30), (24, 100), (0, 100)]],
                      [rect(26, 62, 74, 82)]]),
        "N": (96.0, [[rect(0, 0, t, 100)], [rect(96 - t, 0, 96, 100)], [[(0, 0), (26, 0), (96, 100), (70, 100)]]]),
        "T": (94.0, [[rect(0, 0, 94, t)], [rect(47 - t / 2, 0, 47 + t / 2, 100)]]),
        "O": (104.0, [[superellipse(52, 50, 52, 50), superellipse(52, 50, 52 - t, 50 - t)]]),
        "R": (94.0, [[rect(0, 0, t, 100)],
                     [[(0, 0), (58, 0)] + arc(58, bowl_r, bowl_r, -math.pi / 2, math.pi / 2)[1:-1] + [(58, 2 * bowl_r), (0, 2 * bowl_r)],
                      [(t, t), (58, t)] + arc(58, bowl_r, bowl_r - t, -math.pi / 2, math.pi / 2)[1:-1] + [(58, 2 * bowl_r - t), (t, 2 * bowl_r - t)]],
                     [[(40, 54), (65, 54), (94, 100), (69, 100)]]]),
        "E": (82.0, [[rect(0, 0, t, 100)], [rect(0, 0, 82, t)], [rect(0, 50 - t / 2, 72, 50 + t / 2)], [rect(0, 100 - t, 82, 100)]]),
        "L": (80.0, [[rect(0, 0, t, 100)], [rect(0, 100 - t, 80, 100)]]),
    }


KERNING = {("V", "A"): -14.0, ("T", "O"): -4.0}


def fill_shape(mask, width, height, contours):
    """Even-odd scanline fill of contours (in supersampled pixels) into a byte mask, OR-ed."""
    ys = [p[1] for c in contours for p in c]
    y_first = max(0, int(math.floor(min(ys))))
    y_last = min(height - 1, int(math.ceil(max(ys))))
    edges = []
    for contour in contours:
        for i in range(len(contour)):
            (x0, y0), (x1, y1) = contour[i], contour[(i + 1) % len(contour)]
            if y0 != y1:
                edges.append((x0, y0, x1, y1))
    for y in range(y_first, y_last + 1):
        sy = y + 0.5
        xs = []
        for x0, y0, x1, y1 in edges:
            if (y0 <= sy < y1) or (y1 <= sy < y0):
                xs.append(x0 + (sy - y0) * (x1 - x0) / (y1 - y0))
        xs.sort()
        row = y * width
        for i in range(0, len(xs) - 1, 2):
            a = max(0, int(math.ceil(xs[i] - 0.5)))
            b = min(width, int(math.ceil(xs[i + 1] - 0.5)))
            if b > a:
                mask[row + a:row + b] = b"\x01" * (b - a)


def text_coverage(text, target_width):
    """Coverage (0..1 floats, LOGO_W x LOGO_H) of the word, centred, target_width pixels wide."""
    font = glyphs()
    gap = 18.0
    pens = []
    pen = 0.0
    for i, letter in enumerate(text):
        if i > 0:
            pen += gap + KERNING.get((text[i - 1], letter), 0.0)
        pens.append(pen)
        pen += font[letter][0]
    scale = target_width / pen
    width, height = LOGO_W * SS, LOGO_H * SS
    x_origin = (LOGO_W - pen * scale) / 2.0
    # a little above the middle, leaving room for the echoes below
    y_origin = (LOGO_H - CAP * scale) / 2.0 - 0.18 * CAP * scale
    mask = bytearray(width * height)
    for letter, pen_x in zip(text, pens):
        for shape in font[letter][1]:
            contours = [[((x_origin + (pen_x + x) * scale) * SS, (y_origin + y * scale) * SS) for x, y in c] for c in shape]
            fill_shape(mask, width, height, contours)
    cover = [0.0] * (LOGO_W * LOGO_H)
    inv = 1.0 / (SS * SS)
    y0 = int(y_origin) - 2
    y1 = int(y_origin + CAP * scale) + 3
    for y in range(max(0, y0), min(LOGO_H, y1)):
        rows = [mask[(y * SS + k) * width:(y * SS + k + 1) * width] for k in range(SS)]
        column = [sum(values) for values in zip(*rows)]
        base = y * LOGO_W
        for x in range(LOGO_W):
            cover[base + x] = sum(column[x * SS:(x + 1) * SS]) * inv
    return cover, y_origin, CAP * scale


def box_blur(values, width, height, radius, passes=3):
    """Approximate Gaussian blur: repeated separable box blurs, clamped at the edges."""
    data = list(values)
    span = 2 * radius + 1
    for _ in range(passes):
        out = [0.0] * len(data)
        for y in range(height):
            row = data[y * width:(y + 1) * width]
            acc = sum(row[0] for _ in range(radius + 1)) + sum(row[min(width - 1, i)] for i in range(1, radius + 1))
            base = y * width
            for x in range(width):
                out[base + x] = acc / span
                acc += row[min(width - 1, x + radius + 1)] - row[max(0, x - radius)]
        data = out
        out = [0.0] * len(data)
        for x in range(width):
            column = data[x::width]
            acc = sum(column[0] for _ in range(radius + 1)) + sum(column[min(height - 1, i)] for i in range(1, radius + 1))
            for y in range(height):
                out[y * width + x] = acc / span
                acc += column[min(height - 1, y + radius + 1)] - column[max(0, y - radius)]
        data = out
    return data


def hex_color(text):
    return tuple(int(text[i:i + 2], 16) / 255.0 for i in (0, 2, 4))


def write_png(path, width, height, rgba):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    raw = bytearray()
    stride = width * 4
    for y in range(height):
        raw.append(0)
        raw += rgba[y * stride:(y + 1) * stride]
    data = b"\x89PNG\r\n\x1a\n"
    data += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    data += chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data)


def logo():
    cover, top, cap = text_coverage("VANTOREL", LOGO_W * 0.86)
    glow = box_blur(cover, LOGO_W, LOGO_H, 9)
    halo = box_blur(cover, LOGO_W, LOGO_H, 28, passes=2)
    cyan = hex_color("7fe3ff")
    white = hex_color("eef6ff")
    # two faint echoes of the word trailing below it, as the game's echoes trail the player
    echoes = ((int(round(cap * 0.30)), 0.13), (int(round(cap * 0.60)), 0.05))
    rgba = bytearray(LOGO_W * LOGO_H * 4)
    for y in range(LOGO_H):
        # cyan at the foot of the letters, white at their top
        u = min(1.0, max(0.0, (y + 0.5 - top) / cap))
        u = u * u * (3.0 - 2.0 * u)
        fill = tuple(white[k] + (cyan[k] - white[k]) * u for k in range(3))
        for x in range(LOGO_W):
            i = y * LOGO_W + x
            # layers back to front, premultiplied: halo and glow, echoes, the letters
            r = g = b = a = 0.0
            layers = [(cyan, 0.22 * halo[i]), (cyan, 0.55 * glow[i])]
            for offset, strength in echoes:
                if y - offset >= 0:
                    layers.append((cyan, strength * cover[i - offset * LOGO_W]))
            layers.append((fill, cover[i]))
            for color, alpha in layers:
                if alpha <= 0.0:
                    continue
                alpha = min(1.0, alpha)
                keep = 1.0 - alpha
                r = color[0] * alpha + r * keep
                g = color[1] * alpha + g * keep
                b = color[2] * alpha + b * keep
                a = alpha + a * keep
            o = i * 4
            if a > 0.0:
                rgba[o] = int(round(255.0 * min(1.0, r / a)))
                rgba[o + 1] = int(round(255.0 * min(1.0, g / a)))
                rgba[o + 2] = int(round(255.0 * min(1.0, b / a)))
                rgba[o + 3] = int(round(255.0 * min(1.0, a)))
    path = os.path.join(UI_DIR, "T_Logo.png")
    write_png(path, LOGO_W, LOGO_H, rgba)
    print(os.path.relpath(path, ROOT))


def main(argv):
    commands = {"sounds": sounds, "logo": logo}
    wanted = argv[1:] or list(commands)
    unknown = [name for name in wanted if name not in commands]
    if unknown:
        sys.stderr.write("unknown: %s (use %s)\n" % (" ".join(unknown), " ".join(commands)))
        return 2
    for name in wanted:
        commands[name]()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
