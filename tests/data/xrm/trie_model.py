#!/usr/bin/env python3
"""Independent model of the resource name trie.

Reads operations, one per line, names in hex:
  I <name>            insert      -> "0 <slot>" or "E"
  F <name>            find        -> "0 <slot>", "1" or "E"
  R <name>            remove      (no output line)
  M <prefix> <token>  find match  -> "0 <slot>", "1" or "E"
Keys are folded: letters to upper case, the twenty punctuation bytes to '.';
any other byte makes a name invalid. The match search runs over the stored
folded keys sorted in the trie's symbol order (A-Z, 0-9, then '.').
"""
import sys

PUNCT = set(b". _-\\/|:;@#!'\"%^&*()")
ORDER = {}
for i, c in enumerate(b"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789."):
    ORDER[c] = i


def fold(name):
    out = []
    for b in name:
        if 97 <= b <= 122:
            out.append(b - 32)
        elif 65 <= b <= 90 or 48 <= b <= 57:
            out.append(b)
        elif b in PUNCT:
            out.append(ord('.'))
        else:
            return None
    return bytes(out)


def main():
    stored = {}  # folded key -> (slot, original name)
    out = []
    slot = 0
    for line in sys.stdin:
        parts = line.split()
        if not parts:
            continue
        op = parts[0]
        args = [bytes.fromhex(p) if p != '-' else b'' for p in parts[1:]]
        if op == 'I':
            key = fold(args[0])
            if key is None or key in stored:
                out.append('E')
            else:
                stored[key] = (slot, args[0])
                out.append('0 %d' % slot)
            slot += 1
        elif op == 'F':
            key = fold(args[0])
            if key is None:
                out.append('E')
            elif key in stored:
                out.append('0 %d' % stored[key][0])
            else:
                out.append('1')
        elif op == 'R':
            key = fold(args[0])
            if key is not None:
                stored.pop(key, None)
        elif op == 'M':
            prefix, token = args
            key = fold(prefix)
            if key is None or len(prefix) > 255:
                out.append('E')
                continue
            # How far the prefix follows stored paths.
            k = 0
            while k < len(key) and any(s.startswith(key[:k + 1]) for s in stored):
                k += 1
            if k < len(key) and key[:k] not in stored:
                out.append('1')
                continue
            base = key[:k]
            cands = sorted((s for s in stored if s.startswith(base)), key=lambda s: [ORDER[c] for c in s])
            found = None
            for s in cands:
                name = stored[s][1]
                if len(name) > len(prefix) and token in name[len(prefix):]:
                    found = stored[s][0]
                    break
            out.append('1' if found is None else '0 %d' % found)
    sys.stdout.write('\n'.join(out) + '\n')


main()
