#!/usr/bin/env python3
"""Writes adjust_golden.json: Adjust operations worked out pixel by pixel from the written rules
of the adjustment (single precision in the order the rules give, rounding half away from zero),
independently of the program's kernel, which the C++ test and the interface's preview test then
check against the file.

Single precision: each +, -, x and / is done in double and rounded to a 32-bit float, which gives
the correctly rounded single-precision result (a double holds more than twice a float's digits);
the powers, base-2 exponential and remainder are the C library's own single-precision functions.

Run: python3 tests/core/editor/adjust_golden.py > tests/core/editor/adjust_golden.json
"""
import ctypes
import json
import math
import sys

_libm = ctypes.CDLL("libm.so.6")
for _name, _args in (("powf", 2), ("exp2f", 1), ("fmodf", 2)):
    getattr(_libm, _name).argtypes = [ctypes.c_float] * _args
    getattr(_libm, _name).restype = ctypes.c_float


def f32(x):
    return ctypes.c_float(x).value


def powf(x, y):
    return _libm.powf(x, y)


def fmodf(x, y):
    return _libm.fmodf(x, y)


EPS = f32(1e-6)
FIELDS = ["exposure", "highlights", "shadows", "contrast", "brightness", "saturation", "vibrance", "warmth", "tint",
          "sharpness"]


def is_set(value):
    return value > EPS or value < -EPS


def clamp(v, low, high):
    if not v > low:  # NaN too
        return low
    return high if v > high else v


def byte_of(v):
    v = clamp(v, 0.0, 255.0)
    return int(math.floor(v + 0.5))  # half away from zero; exact for a float below 256


def tone(v, a):
    """Steps 2 to 6 on one linear channel."""
    if is_set(a["exposure"]):
        v = f32(v * _libm.exp2f(a["exposure"]))
    if is_set(a["highlights"]):
        t = clamp(f32(f32(v - 0.5) + f32(v - 0.5)), 0.0, 1.0)
        push = f32(f32(f32(3.0 - f32(2.0 * t)) * f32(t * t)) * a["highlights"])
        v = f32(v + f32(push * f32(1.0 - v)))
    if is_set(a["shadows"]):
        f = clamp(f32(v + v), 0.0, 1.0)
        lift = f32(f32(1.0 - f32(f32(3.0 - f32(2.0 * f)) * f32(f * f))) * a["shadows"])
        v = f32(v + f32(lift * v))
    if is_set(a["contrast"]):
        v = f32(f32(f32(v - 0.5) * f32(1.0 + a["contrast"])) + 0.5)
    if is_set(a["brightness"]):
        v = f32(v + f32(a["brightness"] * 0.5))
    return v


def saturate(r, g, b, a):
    """Step 7: through HSV on the unclamped linear values and back."""
    value = max(r, g, b)
    low = min(r, g, b)
    d = f32(value - low)
    hue = 0.0
    if not d < EPS:
        if abs(f32(value - r)) < EPS:
            hue = f32(fmodf(f32(f32(g - b) / d), 6.0) * 60.0)
        elif abs(f32(value - g)) < EPS:
            hue = f32(f32(f32(f32(b - r) / d) + 2.0) * 60.0)
        else:
            hue = f32(f32(f32(f32(r - g) / d) + 4.0) * 60.0)
    s = f32(d / value) if value > 0 else 0.0
    s2 = s
    if is_set(a["saturation"]):
        s2 = clamp(f32(s * f32(1.0 + a["saturation"])), 0.0, 1.0)
    if is_set(a["vibrance"]):
        s2 = clamp(f32(s2 + f32(f32(1.0 - s) * a["vibrance"])), 0.0, 1.0)
    h2 = fmodf(f32(hue + 360.0) if hue < 0 else hue, 360.0)
    q = f32(h2 / 60.0)
    sector = int(q) if q > 0 else 0
    c = f32(s2 * value)
    x = f32(f32(1.0 - abs(f32(fmodf(q, 2.0) - 1.0))) * c)
    m = f32(value - c)
    r, g, b = [(c, x, 0.0), (x, c, 0.0), (0.0, c, x), (0.0, x, c), (x, 0.0, c), (c, 0.0, x)][min(sector, 5)]
    return f32(r + m), f32(g + m), f32(b + m)


GAMMA = f32(2.2)
INVERSE_GAMMA = f32(0.45454544)


def encode(v):
    return byte_of(f32(powf(clamp(v, 0.0, 1.0), INVERSE_GAMMA) * 255.0))


def pixel(rgb, a):
    r, g, b = (tone(powf(f32(c / 255.0), GAMMA), a) for c in rgb)
    if is_set(a["saturation"]) or is_set(a["vibrance"]):
        r, g, b = saturate(r, g, b, a)
    if is_set(a["warmth"]):
        w = f32(f32(0.1) * a["warmth"])
        r, b = f32(r + w), f32(b - w)
    if is_set(a["tint"]):
        g = f32(g + f32(f32(0.1) * a["tint"]))
    return encode(r), encode(g), encode(b)


def sharpen(pixels, width, height, amount):
    """On the encoded bytes: each channel pulled from (or pushed past) its 3 x 3 mean."""
    if width < 3 or height < 3:
        return pixels
    out = list(pixels)
    for y in range(height):
        for x in range(width):
            window = [(wx, wy) for wy in range(max(0, y - 1), min(height, y + 2))
                      for wx in range(max(0, x - 1), min(width, x + 2))]
            at = (y * width + x) * 4
            for ch in range(3):
                total = 0.0
                for wx, wy in window:
                    total = f32(total + pixels[(wy * width + wx) * 4 + ch])
                mean = f32(total / len(window))
                c = pixels[at + ch]
                out[at + ch] = byte_of(f32(f32(f32(c - mean) * amount) + c))
    return out


def adjust(pixels, width, height, a):
    out = list(pixels)
    for at in range(0, len(out), 4):
        out[at:at + 3] = pixel(out[at:at + 3], a)
    if is_set(a["sharpness"]):
        out = sharpen(out, width, height, a["sharpness"])
    return out


def noise(width, height, seed):
    out = []
    for _ in range(width * height * 4):
        seed = (seed * 1664525 + 1013904223) % 2 ** 32
        out.append(seed >> 24)
    return out


def ramps():
    out = []
    for row in range(4):
        for v in range(256):
            out += [v if row in (0, 1) else 128, v if row in (0, 2) else 128, v if row in (0, 3) else 128, 255 - v]
    return 256, 4, out


def shortest(value):
    """The shortest decimal text that reads back to the same 32-bit float."""
    for digits in range(1, 10):
        text = "%.*g" % (digits, value)
        if f32(float(text)) == value:
            return float(text)
    return value


def one(field, value):
    a = {name: 0.0 for name in FIELDS}
    a[field] = f32(value)
    return a


def cases():
    singles = [("exposure", 1.0, -1.5), ("highlights", 0.7, -0.6), ("shadows", 0.8, -0.5), ("contrast", 0.5, -0.4),
               ("brightness", 0.2, -0.3), ("saturation", 0.8, -0.6), ("vibrance", 0.5, -0.7), ("warmth", 1.0, -0.8),
               ("tint", -1.0, 0.6), ("sharpness", 0.8, -1.0)]
    out = []
    for i, (field, first, second) in enumerate(singles):
        out.append(("%s %f on ramps" % (field, first), one(field, first), ramps()))
        for value in (first, second):
            seed = i * 31 + (1 if value == first else 2)
            out.append(("%s %f on noise" % (field, value), one(field, value), (13, 11, noise(13, 11, seed))))
    every = {}
    value = f32(-0.9)
    for field in FIELDS:
        value = f32(value + f32(0.17))
        every[field] = value
    out.append(("every value set", every, (16, 16, noise(16, 16, 99))))
    out.append(("every value set on ramps", every, ramps()))
    extreme = dict(zip(FIELDS, map(f32, [6.0, 3.0, -4.0, 5.0, -2.0, 9.0, -3.0, 7.0, -6.0, 2.5])))
    out.append(("values far out of range", extreme, (9, 7, noise(9, 7, 5))))
    colour = one("saturation", 0.35)
    colour.update(vibrance=f32(0.45), warmth=f32(-0.25), tint=f32(0.15))
    out.append(("saturation and vibrance together", colour, (16, 8, noise(16, 8, 12))))
    return out


def main():
    entries = []
    for name, a, (width, height, pixels) in cases():
        op = {"type": "adjust"}
        op.update({field: shortest(a[field]) for field in FIELDS})
        entries.append({
            "name": name,
            "stack": {"ops": [op]},
            "width": width,
            "height": height,
            "input": bytes(pixels).hex(),
            "output": bytes(adjust(pixels, width, height, a)).hex(),
        })
    document = {
        "about": "Adjust operations on RGBA8 images (hex, row by row, 4 bytes per pixel), worked out by "
                 "tests/core/editor/adjust_golden.py from the written rules, not by the program's kernel. The "
                 "program's renderer must give these bytes exactly, and so must the interface's CPU copy of the "
                 "colour kernel for every case without sharpening.",
        "cases": entries,
    }
    json.dump(document, sys.stdout, indent=2)
    sys.stdout.write("\n")


if __name__ == "__main__":
    main()
