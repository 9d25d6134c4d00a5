#!/usr/bin/env python3
"""Writes the binary object archives the archive tests read, straight from
the format description (independently of the engine's writer):

  header   64 bytes: b"QORK", u32 version, 16 zero bytes, u32 type count,
           u32 object count, u32 root id, 28 zero bytes
  types    64 bytes each: b"TYPE", u32 class version, u32 instance count,
           u32 0, 16-byte GUID, 32-byte zero-padded name; sorted by name
  GUIDs    b"GUID", u32 count, u32 0, u32 0 (from version 0x02000000 on)
  schema   b"SCHM", u16 1, u16 0, u32 0, u32 0
  strings  b"STRS", u32 count, u32 data size, u32 offset per id, the data
           (each string and its zero byte, in byte-wise order)
  objects  ids 1..count, in order

Usage: make_archives.py <output folder>
"""
import os
import struct
import sys
import uuid


def guid(text):
    return uuid.UUID(text).bytes_le


CONTAINER = guid("3C7A9C3B-1E2D-4F8E-9A61-2B5D704418C2")
NODE = guid("6F1D0E57-1B44-4C47-9E30-52117A0C3D91")
LEAF = guid("0D8E2A71-9C5B-4E02-A46F-1388B257E02C")


def varint(n):
    out = bytearray()
    while True:
        b = n & 0x7F
        n >>= 7
        out.append(b | 0x80 if n else b)
        if not n:
            return bytes(out)


def archive(types, objects, root, strings, version=0x02000000):
    """types: (name, class version, instance count, guid) in table order;
    strings: texts by id (id 0 is the empty string)."""
    out = bytearray()
    out += b"QORK" + struct.pack("<I", version) + bytes(16)
    out += struct.pack("<III", len(types), len(objects), root) + bytes(28)
    for name, cver, count, g in types:
        out += b"TYPE" + struct.pack("<III", cver, count, 0) + g + name.encode().ljust(32, b"\0")
    if version >= 0x02000000:
        out += b"GUID" + struct.pack("<III", 0, 0, 0)
    out += b"SCHM" + struct.pack("<HHII", 1, 0, 0, 0)
    data = bytearray()
    offsets = {}
    for text in sorted(set(strings), key=lambda s: s.encode()):
        offsets[text] = len(data)
        data += text.encode() + b"\0"
    out += b"STRS" + struct.pack("<II", len(strings), len(data))
    for text in strings:
        out += struct.pack("<I", offsets[text])
    out += data
    for body in objects:
        out += body
    return bytes(out)


def node_fields(s, name, flags=0, enabled=0, mode=0, scale=0.0, big=0, position=(0, 0, 0),
                colour=(0, 0, 0, 0), transform=(0.0,) * 16, parent=0, children=(), weights=(),
                tags=(), raw=(), points=(), new_field=0, old_field=None, with_new=True):
    """The fields of a node in declaration order, as the container writes
    them; old_field is written only by old writers (obsolete now)."""
    out = bytearray()
    out += varint(s.index(name))
    out += struct.pack("<I", flags)
    out += struct.pack("<B", enabled)
    out += struct.pack("<I", mode)
    out += struct.pack("<f", scale)
    out += struct.pack("<q", big)
    out += struct.pack("<3f", *position)
    out += struct.pack("<4B", *colour)
    out += struct.pack("<16f", *transform)
    out += varint(parent)
    out += varint(len(children)) + b"".join(varint(c) for c in children)
    out += varint(len(weights)) + b"".join(struct.pack("<f", w) for w in weights)
    out += varint(len(tags)) + b"".join(varint(s.index(t)) for t in tags)
    out += varint(len(raw)) + bytes(raw)
    out += varint(len(points)) + b"".join(struct.pack("<3f", *p) for p in points)
    out += struct.pack("<I", 0)  # a pointer is always stored as 0
    if with_new:
        out += struct.pack("<i", new_field)
    if old_field is not None:
        out += struct.pack("<i", old_field)
    return bytes(out)


def container_header(flags=0):
    return b"CTNR" + bytes([flags, 0, 0])


def graph():
    """A node with a leaf child listed twice; the leaf points back at the
    node as its parent and as its interface field (a cycle)."""
    s = ["", "root", "leaf", "alpha", "beta"]
    leaf = container_header() + struct.pack("<d", 2.5) + varint(2) + struct.pack("<i", 0)
    leaf += node_fields(s, "leaf", parent=2)
    root = container_header() + node_fields(
        s, "root", flags=7, enabled=1, mode=2, scale=1.5, big=-5000000000, position=(1, 2, 3),
        colour=(10, 20, 30, 40), transform=tuple(float(i) for i in range(16)), children=(1, 1),
        weights=(0.25, 0.5), tags=("alpha", "beta", "alpha"), raw=(1, 2, 3), points=((4, 5, 6),),
        new_field=11)
    types = [("TestLeaf", 1, 1, LEAF), ("TestNode", 3, 1, NODE), ("XContainer", 0, 0, CONTAINER)]
    return archive(types, [leaf, root], 2, s)


def old_version():
    """A node written when its class was at version 1: NewField did not
    exist yet and OldField was still stored."""
    s = ["", "old"]
    body = container_header() + node_fields(s, "old", flags=5, scale=0.5, new_field=None, with_new=False,
                                            old_field=77, weights=(9.0,))
    types = [("TestNode", 1, 1, NODE), ("XContainer", 0, 0, CONTAINER)]
    return archive(types, [body], 1, s)


def first_format():
    """Format version 0x01000000: no GUID block."""
    s = ["", "first"]
    body = container_header() + node_fields(s, "first", flags=3, new_field=4)
    types = [("TestNode", 3, 1, NODE), ("XContainer", 0, 0, CONTAINER)]
    return archive(types, [body], 1, s, version=0x01000000)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    for name, data in (("graph.qor", graph()), ("old_version.qor", old_version()), ("first_format.qor", first_format())):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
