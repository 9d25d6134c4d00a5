#!/usr/bin/python3
# Writes the rescaling references of the image tests: a 48x32 colour
# picture (smooth shading, hard edges and fine detail) and ImageMagick's
# Lanczos rescales of it, all binary PPM. Run once from this folder; the
# test run does not need the tool.
import math
import subprocess

W, H = 48, 32
rows = bytearray()
for y in range(H):
    for x in range(W):
        r = int(127.5 + 127.5 * math.sin(x / 5.0) * math.cos(y / 7.0))
        g = 230 if (x // 8 + y // 8) % 2 else 25
        b = (x * 255) // (W - 1)
        if (x - 30) ** 2 + (y - 12) ** 2 < 36:
            r, g, b = 250, 250, 240
        rows += bytes([r, g, b])
open("source.ppm", "wb").write(b"P6\n%d %d\n255\n" % (W, H) + bytes(rows))
for w, h in ((30, 20), (24, 16), (80, 56), (48, 20)):
    subprocess.run(["convert", "source.ppm", "-filter", "Lanczos", "-resize", "%dx%d!" % (w, h),
                    "lanczos_%dx%d.ppm" % (w, h)], check=True)
