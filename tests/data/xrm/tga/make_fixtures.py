#!/usr/bin/python3
# Writes the TGA fixtures of the image reader's tests with the two image
# tools, and beside each file the pixels the tool itself reads back from it
# (<file>.rgba: rows top first, red, green, blue, alpha). Run once from this
# folder; the test run needs neither tool.
import subprocess
from PIL import Image

W, H = 13, 7


def source_rgba():
    px = []
    for y in range(H):
        for x in range(W):
            if x < 5:  # runs for the run-length packets
                c = (200, 30 + 20 * y, 90, 255)
            else:
                c = ((x * 37 + y * 11) % 256, (x * 5 + y * 53) % 256, (x * y * 7) % 256, (x * 40 + y * 9) % 256)
            px.append(c)
    im = Image.new("RGBA", (W, H))
    im.putdata(px)
    return im


def dump_pillow(name):
    with Image.open(name) as im:
        open(name + ".rgba", "wb").write(im.convert("RGBA").tobytes())


# ImageMagick keeps a file's row order as metadata; its pixels as shown are
# those after applying it.
def dump_magick(name):
    data = subprocess.run(["convert", name, "-auto-orient", "-depth", "8", "rgba:-"], check=True,
                          capture_output=True).stdout
    open(name + ".rgba", "wb").write(data)
    # Both tools see the same picture in every file.
    with Image.open(name) as im:
        assert im.convert("RGBA").tobytes() == data, name


src = source_rgba()
rgb = src.convert("RGB")
grey = src.convert("L")
pal = rgb.quantize(colors=16)

# Pillow: plain and run-length, both row orders, every kind.
for stem, im in (("rgb", rgb), ("rgba", src), ("grey", grey), ("palette", pal)):
    for rle in (False, True):
        for top in (False, True):
            name = "pil_%s%s%s.tga" % (stem, "_rle" if rle else "", "_top" if top else "")
            im.save(name, compression="tga_rle" if rle else None, orientation=1 if top else -1)
            dump_pillow(name)
            dump_magick(name)
            dump_pillow(name)

# ImageMagick: the same kinds from the same pixels.
src.save("source.png")
for stem, args in (("rgb", ["-alpha", "off"]), ("rgba", []), ("grey", ["-alpha", "off", "-type", "Grayscale"]),
                   ("palette", ["-alpha", "off", "-colors", "16", "-type", "Palette"])):
    for rle in (False, True):
        for top in (False, True):
            name = "im_%s%s%s.tga" % (stem, "_rle" if rle else "", "_top" if top else "")
            cmd = ["convert", "source.png"] + args + (["-compress", "RLE"] if rle else []) + \
                  (["-orient", "TopLeft"] if top else ["-orient", "BottomLeft"]) + [name]
            subprocess.run(cmd, check=True)
            dump_magick(name)

# Run-length packets that cross row ends (neither tool writes them; the
# Python library reads them back as the pixels they were made from): the
# true-colour pixels re-encoded as one stream of packets.
def encode_across_rows(name, out):
    d = open(name, "rb").read()
    header = bytearray(d[:18])
    header[0] = 0  # no ID field
    header[2] = 10
    comp = d[16] // 8
    pixels = d[18 + d[0]:18 + d[0] + (d[12] | d[13] << 8) * (d[14] | d[15] << 8) * comp]
    px = [pixels[i:i + comp] for i in range(0, len(pixels), comp)]
    body = bytearray()
    i = 0
    while i < len(px):
        n = 1
        while i + n < len(px) and n < 128 and px[i + n] == px[i]:
            n += 1
        if n > 1:
            body += bytes([0x80 | (n - 1)]) + px[i]
        else:
            n = min(9, len(px) - i)  # raw packets of 9 pixels over rows of 13
            body += bytes([n - 1]) + b"".join(px[i:i + n])
        i += n
    open(out, "wb").write(bytes(header) + bytes(body) + d[18 + d[0] + len(pixels):])
    dump_pillow(out)
    assert open(out + ".rgba", "rb").read() == open(name + ".rgba", "rb").read()


encode_across_rows("pil_rgb.tga", "cross_rle_rgb.tga")
encode_across_rows("pil_rgba_top.tga", "cross_rle_rgba_top.tga")
