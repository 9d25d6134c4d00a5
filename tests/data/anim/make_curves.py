#!/usr/bin/python3
"""Writes curves.txt: key curves and their values at many times, computed
independently of the engine with numpy and scipy. Plain segments are cubic
Hermite splines (scipy.interpolate.CubicHermiteSpline) through the two keys
with the slopes of their tangents; weighted segments are cubic Bezier curves
in (time, value) whose time polynomial is solved with numpy.roots. Outside
the keys the modes are written as periodic extensions with floor():
cycle repeats the key range, cycle relative adds the rise of each whole
range, oscillate mirrors every other range, linear follows the end
tangent, constant (and the invalid mode) holds the end value.

Line format:
  curve <name> <weighted 0|1> <static 0|1> <pre> <post>
  key <time> <value> <in x> <in y> <out x> <out y>
  sample <time> <value>

Usage: make_curves.py > curves.txt (Debian python3 with python3-numpy and
python3-scipy)
"""
import math

import numpy as np
from scipy.interpolate import CubicHermiteSpline

CONSTANT, LINEAR, CYCLE, CYCLE_RELATIVE, OSCILLATE, INVALID = range(6)


def f32(x):
    return float(np.float32(x))


def segment(keys, i, t, weighted):
    a, b = keys[i], keys[i + 1]
    if a[4] == 0.0 and a[5] == 0.0:
        return a[1]
    if not weighted:
        spline = CubicHermiteSpline([a[0], b[0]], [a[1], b[1]], [a[5] / a[4], b[3] / b[2]])
        return float(spline(t))
    x = [a[0], a[0] + a[4] / 3.0, b[0] - b[2] / 3.0, b[0]]
    y = [a[1], a[1] + a[5] / 3.0, b[1] - b[3] / 3.0, b[1]]

    def power(p):
        return [p[3] - 3 * p[2] + 3 * p[1] - p[0], 3 * (p[2] - 2 * p[1] + p[0]), 3 * (p[1] - p[0]), p[0]]

    cx = power(x)
    cx[3] -= t
    roots = [r.real for r in np.roots(cx) if abs(r.imag) < 1e-9 and -1e-6 <= r.real <= 1 + 1e-6]
    assert len(roots) >= 1, (t, roots)
    s = min(max(roots[0], 0.0), 1.0)
    return float(np.polyval(power(y), s))


def inside(keys, t, weighted, static):
    if static:
        return keys[0][1]
    for k in keys:
        if t == k[0]:
            return k[1]
    if t < keys[0][0]:
        return keys[0][1]
    if t > keys[-1][0]:
        return keys[-1][1]
    i = max(j for j in range(len(keys) - 1) if keys[j][0] < t)
    return segment(keys, i, t, weighted)


def evaluate(keys, t, weighted, static, pre, post):
    t0, tn = keys[0][0], keys[-1][0]
    r = tn - t0
    mode = pre if t < t0 else (post if t > tn else CONSTANT)
    if mode in (CONSTANT, INVALID) or r == 0.0:
        return inside(keys, t, weighted, static)
    if mode == LINEAR:
        k = keys[0] if t < t0 else keys[-1]
        tx, ty = (k[2], k[3]) if t < t0 else (k[4], k[5])
        return k[1] if tx == 0 else k[1] + ty / tx * (t - k[0])
    n = math.floor((t - t0) / r)
    local = (t - t0) - n * r
    if mode == OSCILLATE and n % 2 != 0:
        return inside(keys, tn - local, weighted, static)
    value = inside(keys, t0 + local, weighted, static)
    if mode == CYCLE_RELATIVE:
        value += n * (keys[-1][1] - keys[0][1])
    return value


def keys_of(rows):
    return [tuple(f32(v) for v in row) for row in rows]


WAVE = keys_of([(0.0, 1.0, 1.0, 2.0, 1.0, 2.0), (1.0, 3.0, 1.0, -1.5, 1.0, 0.5),
                (2.5, 2.0, 1.0, 0.25, 2.0, -1.0)])
CURVES = [
    ("hermite_constant", WAVE, 0, 0, CONSTANT, CONSTANT),
    ("hermite_linear", WAVE, 0, 0, LINEAR, LINEAR),
    ("hermite_cycle", WAVE, 0, 0, CYCLE, CYCLE),
    ("hermite_cycle_relative", WAVE, 0, 0, CYCLE_RELATIVE, CYCLE_RELATIVE),
    ("hermite_oscillate", WAVE, 0, 0, OSCILLATE, OSCILLATE),
    ("hermite_invalid", WAVE, 0, 0, INVALID, INVALID),
    ("hermite_mixed", WAVE, 0, 0, OSCILLATE, CYCLE_RELATIVE),
    # Handles well inside their segments, of unequal lengths.
    ("bezier", keys_of([(0.0, 0.0, 1.0, 0.0, 1.5, 3.0), (2.0, 1.0, 1.2, -2.0, 0.6, 1.0),
                        (3.0, -1.0, 2.4, 0.0, 1.0, 0.0)]), 1, 0, CYCLE, OSCILLATE),
    ("bezier_thirds", keys_of([(0.0, 0.0, 1.0, 1.0, 1.0, 2.0), (1.0, 1.0, 1.0, 1.0, 1.0, 1.0)]), 1, 0,
     LINEAR, CYCLE_RELATIVE),
    ("stepped", keys_of([(0.0, 2.0, 1.0, 1.0, 0.0, 0.0), (1.0, 5.0, 1.0, 1.0, 1.0, 1.0),
                         (2.0, 4.0, 1.0, 1.0, 1.0, 1.0)]), 0, 0, CONSTANT, CYCLE),
    ("stepped_weighted", keys_of([(0.0, 2.0, 1.0, 1.0, 0.0, 0.0), (1.0, 5.0, 1.0, 1.0, 1.0, 1.0)]), 1, 0,
     OSCILLATE, CONSTANT),
    ("static", WAVE, 0, 1, CONSTANT, CYCLE),
    ("one_key", keys_of([(0.5, 7.0, 1.0, 1.0, 1.0, 1.0)]), 0, 0, CYCLE_RELATIVE, LINEAR),
]


def main():
    print("# Written by make_curves.py; do not edit.")
    for name, keys, weighted, static, pre, post in CURVES:
        print(f"curve {name} {weighted} {static} {pre} {post}")
        for k in keys:
            print("key " + " ".join(repr(v) for v in k))
        t0, tn = keys[0][0], keys[-1][0]
        span = max(tn - t0, 1.0)
        times = set(k[0] for k in keys)
        for i in range(81):
            times.add(f32(t0 - 2.3 * span + i * (6.6 * span / 80.0)))
        for t in sorted(times):
            print(f"sample {t!r} {evaluate(keys, t, weighted, static, pre, post)!r}")


main()
