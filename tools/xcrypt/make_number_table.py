#!/usr/bin/env python3
"""Writes the reference table for the big-integer tests.

Python's own integers compute the expected results, independently of the
engine's word arithmetic. Operands are random (fixed seed) with shapes that
stress the word code: all-ones words, a small top word, one-word divisors,
equal lengths, zero. Usage: make_number_table.py > tests/data/xcrypt/number_table.txt
"""
import math
import random

rng = random.Random(20261214)


def operand(max_words):
    words = rng.randint(1, max_words)
    shape = rng.random()
    if shape < 0.1:
        return 0
    if shape < 0.2:
        return (1 << (32 * words)) - 1  # all ones
    if shape < 0.3:
        return rng.getrandbits(32 * (words - 1)) | (rng.randint(1, 7) << (32 * (words - 1)))
    if shape < 0.4:
        return rng.getrandbits(32 * words) | (1 << (32 * words - 1))  # top bit set
    return rng.getrandbits(32 * words)


def h(x):
    return format(x, "x")


lines = []
for _ in range(150):
    a, b = operand(24), operand(24)
    lines.append(f"add {h(a)} {h(b)} {h(a + b)}")
    lines.append(f"sub {h(a)} {h(b)} " + (h(a - b) if a >= b else "fail"))
    lines.append(f"mul {h(a)} {h(b)} {h(a * b)}")
    d = operand(rng.choice([1, 2, 4, 12, 24]))
    if d == 0:
        lines.append(f"divmod {h(a)} 0 fail")
    else:
        lines.append(f"divmod {h(a)} {h(d)} {h(a // d)} {h(a % d)}")
    # Dividends that are near multiples of the divisor exercise the
    # correction steps of the quotient estimate.
    if d > 1:
        near = d * rng.getrandbits(rng.randint(1, 300)) + rng.choice([0, 1, d - 1])
        lines.append(f"divmod {h(near)} {h(d)} {h(near // d)} {h(near % d)}")
    g1, g2 = operand(12), operand(12)
    lines.append(f"gcd {h(g1)} {h(g2)} {h(math.gcd(g1, g2))}")

for _ in range(80):
    m = operand(rng.choice([1, 2, 8, 17])) | 1
    if m == 1:
        m = 3
    b = operand(20)
    e = operand(rng.choice([1, 4, 17]))
    lines.append(f"modexp {h(b)} {h(e)} {h(m)} {h(pow(b, e, m))}")
    a = operand(17)
    inv = "fail"
    if math.gcd(a, m) == 1:
        inv = h(pow(a, -1, m))
    lines.append(f"modinv {h(a)} {h(m)} {inv}")

print("\n".join(lines))
