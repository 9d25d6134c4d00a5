#!/usr/bin/env python3
# Writes operators.txt: the expected results of the checked integer and
# float operator instructions, worked out with Python's unbounded integers
# and the C library's fmod (math.fmod), one case a line:
#   INSTRUCTION LEFT RIGHT EXPECTED
# where values are u:N, s:N or f:X and EXPECTED is a value or fail:REASON.
import math
import struct

M = 0xFFFFFFFF
IMIN, IMAX = -2**31, 2**31 - 1

def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]

def s32(x):
    x &= M
    return x - 2**32 if x & 0x80000000 else x

def trunc_div(l, r):
    q = abs(l) // abs(r)
    return q if (l >= 0) == (r >= 0) else -q

def uop(op, l, r):
    if op == 'AddU':
        return ('fail:unsigned overflow on add' if l + r > M else f'u:{l + r}')
    if op == 'SubU':
        return ('fail:unsigned underflow on subtract' if r > l else f'u:{l - r}')
    if op == 'MulU':
        p = l * r
        return ('fail:unsigned underflow on multiply' if p >> 32 else f'u:{p}')
    if op == 'DivU':
        return ('fail:unsigned division by zero' if r == 0 else f'u:{l // r}')
    if op == 'ModU':
        return ('fail:unsigned modulo by zero' if r == 0 else f'u:{l % r}')
    if op in ('ShlU', 'ShrU'):
        if r >= 32:
            return 'fail:shifts of 32 or greater are undefined'
        return f'u:{(l << r) & M}' if op == 'ShlU' else f'u:{l >> r}'

def sop(op, l, r):
    if op == 'AddS':
        v = l + r
        return 'fail:signed overflow on add' if not IMIN <= v <= IMAX else f's:{v}'
    if op == 'SubS':
        v = l - r
        return 'fail:signed overflow on subtract' if not IMIN <= v <= IMAX else f's:{v}'
    if op == 'MulS':
        p = (l * r) & 0xFFFFFFFFFFFFFFFF
        high = p >> 32
        return 'fail:signed underflow on multiply' if high not in (0, M) else f's:{s32(p)}'
    if op == 'DivS':
        if r == 0:
            return 'fail:signed division by zero'
        if l == IMIN and r == -1:
            return 'fail:signed overflow on divide'
        return f's:{trunc_div(l, r)}'
    if op == 'ModS':
        if r == 0:
            return 'fail:signed modulo by zero'
        if l == IMIN and r == -1:
            return 'fail:signed overflow on modulo'
        c = l - r * trunc_div(l, r)
        if c < 0:
            c += r
        return f's:{c}'
    if op in ('ShlS', 'ShrS'):
        if r < 0:
            return 'fail:negative shifts are undefined'
        if r >= 32:
            return 'fail:shifts of 32 or greater are undefined'
        return f's:{s32(l << r)}' if op == 'ShlS' else f's:{l >> r}'

def fop(op, l, r):
    if op == 'DivF':
        return 'fail:floating point division by zero' if r == 0 else f'f:{f32(l / r)!r}'
    if op == 'ModF':
        if r == 0:
            return 'fail:floating point modulo by zero'
        v = math.fmod(l, r)
        if v < 0:
            v = f32(v + r)
        return f'f:{f32(v)!r}'

us = [0, 1, 2, 7, 31, 32, 33, 0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFE, 0xFFFFFFFF]
ss = [0, 1, -1, 2, -2, 7, -7, 31, 32, -32, 65536, 32768, -65536, IMAX, IMIN, IMIN + 1]
fs = [f32(x) for x in [0.0, 1.0, -1.0, 1.5, -1.5, 0.25, -7.0, 2.0, 1e30, -1e-3]]

lines = []
for op in ('AddU', 'SubU', 'MulU', 'DivU', 'ModU', 'ShlU', 'ShrU'):
    for l in us:
        for r in us:
            lines.append(f'{op} u:{l} u:{r} {uop(op, l, r)}')
for op in ('AddS', 'SubS', 'MulS', 'DivS', 'ModS', 'ShlS', 'ShrS'):
    for l in ss:
        for r in ss:
            # A negative divisor whose remainder stays negative is reported
            # by an assertion; those cases are tested apart.
            if op == 'ModS' and r < 0 and l % abs(r) != 0 and l < 0:
                continue
            lines.append(f'{op} s:{l} s:{r} {sop(op, l, r)}')
for op in ('DivF', 'ModF'):
    for l in fs:
        for r in fs:
            if op == 'ModF' and r < 0 and math.fmod(l, r) < 0:
                continue
            if op == 'DivF' and r != 0 and abs(l / r) > 3.4e38:
                continue
            lines.append(f'{op} f:{l!r} f:{r!r} {fop(op, l, r)}')

with open('operators.txt', 'w') as out:
    out.write('\n'.join(lines) + '\n')
