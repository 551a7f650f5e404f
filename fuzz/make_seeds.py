#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets into fuzz/corpus/<target>/.

    fuzz/make_seeds.py [--jpeg-tool PATH]

Valid files in the formats the program reads and writes, and a few damaged
ones. Files named regress-* are inputs that once failed; this script never
touches them. The JPEG seeds come from a small stb_image_write program that
fuzz/make_jpeg_seeds.c holds (built with the system's C compiler).
"""

import os
import struct
import subprocess
import sys
import tempfile
import zipfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
CORPUS = os.path.join(HERE, "corpus")


def put(target, name, data):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode()
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def zip_bytes(members, method):
    path = tempfile.mktemp(suffix=".zip")
    with zipfile.ZipFile(path, "w", compression=method) as z:
        for name, data in members:
            z.writestr(name, data)
    with open(path, "rb") as f:
        out = f.read()
    os.remove(path)
    return out


def zips():
    text = b"Quorren " * 40
    stored = zip_bytes([("a.bin", bytes(range(64))), ("dir/b.bin", b"")], zipfile.ZIP_STORED)
    deflated = zip_bytes([("a.bin", text), ("c.bin", bytes(range(256)))], zipfile.ZIP_DEFLATED)
    put("fuzz_zip", "stored.zip", stored)
    put("fuzz_zip", "deflated.zip", deflated)
    put("fuzz_zip", "empty.zip", zip_bytes([], zipfile.ZIP_STORED))
    put("fuzz_zip", "truncated.zip", deflated[: len(deflated) // 2] + deflated[-22:])
    bad_crc = bytearray(stored)
    bad_crc[30 + len("a.bin")] ^= 0xFF  # first data byte of the first member
    put("fuzz_zip", "bad-crc.zip", bytes(bad_crc))


def member_rows(crcs, names):
    lines = ["# members of a tiny test set"]
    for i in range(34):
        alt = "alt%02d.bin" % i if 2 <= i <= 5 else "-"
        lines.append("row %d %s %08x %s" % (i, names[i], crcs[i], alt))
    return lines


def rom_sets():
    members = [("m%02d.bin" % i, bytes((i * 7 + k) & 0xFF for k in range(4 + i % 5))) for i in range(34)]
    programs = [("tgp.bin", bytes(range(16))), ("io.bin", b"\x01\x02\x03")]
    names = [n for n, _ in members]
    crcs = [zlib.crc32(d) for _, d in members]
    table = member_rows(crcs, names)
    table.append("tgp tgp.bin %08x" % zlib.crc32(programs[0][1]))
    table.append("io io.bin %08x" % zlib.crc32(programs[1][1]))
    text = "\n".join(table) + "\n"
    for method, label in ((zipfile.ZIP_STORED, "stored"), (zipfile.ZIP_DEFLATED, "deflated")):
        z = zip_bytes(members + programs, method)
        put("fuzz_rom_set", "set-%s" % label, text.encode() + b"\n==zip==\n" + z)
    # A member under another name (found by its CRC-32), one missing.
    renamed = [("other.bin" if i == 9 else n, d) for i, (n, d) in enumerate(members)]
    put("fuzz_rom_set", "set-renamed", text.encode() + b"\n==zip==\n" + zip_bytes(renamed[:-1], zipfile.ZIP_STORED))
    put("fuzz_member_table", "complete.txt", text)
    with open(os.path.join(ROOT, "assets", "qn_members.txt"), "rb") as f:
        put("fuzz_member_table", "placeholders.txt", f.read())
    put("fuzz_member_table", "repeated-row.txt", "row 0 a 00000000 -\nrow 0 a 00000000 -\n")
    put("fuzz_member_table", "bad-crc.txt", "row 3 a 0000zz00 b\ntgp t ?\nio i 1234\n")


ACTIONS = ["up", "down", "left", "right", "guard", "punch", "kick", "guard_punch", "punch_kick",
           "guard_kick", "all_three", "start"]


def settings():
    lines = ["# Quorren settings (the in-game menu writes these)", "scale = 3", "picture_shape = 2",
             "fullscreen = 1", "frame_timings = 0", "volume = 80", "arcade_mode = 0", "background_filter = 1",
             "music_volume = 70", "effects_volume = 90", "antialiasing = 2"]
    keys = ["Up", "Down", "Left", "Right", "A", "S", "D", "Q", "W", "E", "Space", "Return"]
    for p, prefix in enumerate(("p1_", "p2_")):
        lines.append("%spad = %s" % (prefix, "auto" if p == 0 else "03000000de280000ff11000001000000"))
        for a, name in enumerate(ACTIONS):
            lines.append("%skey_%s = %s" % (prefix, name, keys[a] if p == 0 else "none"))
        for a, name in enumerate(ACTIONS[4:]):
            lines.append("%spad_%s = %s" % (prefix, name, ["a", "b", "x", "y", "lefttrigger", "righttrigger",
                                                            "leftshoulder", "start"][a]))
    put("fuzz_settings", "settings.ini", "\n".join(lines) + "\n")
    put("fuzz_settings", "odd.ini", "scale=99\r\nvolume = -5\nvolume = abc\n   fullscreen =1\n" + "x" * 300 + "\n")


def saves():
    put("fuzz_save_image", "eeprom.sav", bytes((i * 37) & 0xFF for i in range(128)))
    put("fuzz_save_image", "short.sav", bytes(127))
    put("fuzz_save_image", "long.sav", b"\xff" * 129)


def code():
    with open(os.path.join(ROOT, "assets", "qn_map.txt"), "rb") as f:
        put("fuzz_code_map", "qn_map.txt", f.read())
    put("fuzz_code_map", "recorded.txt",
        "entry 200000\nentry fffff0\nedge 200004 200007\nedge 200004 200000\nirq 2 200010\n"
        "pc 200000 12\npc 2000ff 1\nentry 12345678\nedge zz 1\n")
    # Hand-encoded V60 code: nop, branches, bsr, call, jmp and jsr forms, returns.
    routine = bytes([
        0xCD,                          # nop
        0x75, 0x08, 0x00,              # bne +8
        0x48, 0x10, 0x00,              # bsr +16
        0x49, 0x80, 0xF3, 0x20, 0x00, 0x20, 0x00, 0xE0,  # call 200020
        0xD7, 0x61,                    # jmp [r1]
        0xE9, 0x62,                    # jsr [r2]
        0xD6, 0xF3, 0x00, 0x01, 0x20, 0x00,  # jmp 200100
        0x7A, 0xF0, 0xFF,              # br -16
        0xE2, 0xE0,                    # ret #0
        0xCA,                          # rsr
    ])
    put("fuzz_analyse", "routine.bin", routine)
    operands = bytes([0x2D, 0x05, 0x80, 0x25, 0x00, 0x80, 0x45, 0xFF, 0xFF, 0xFF, 0x7F, 0x9F, 0x10, 0xC2, 0x78,
                      0x56, 0x34, 0x12, 0xF0, 0xFE, 0xF4, 0x12, 0xFB, 0x00, 0x10, 0x20, 0x00, 0xFC, 0x04, 0x80,
                      0xFE, 0x00, 0x01, 0x00, 0x00, 0xF0, 0xFF, 0xFF, 0xFF, 0x03, 0x10, 0xF0, 0xCA])
    put("fuzz_analyse", "operands.bin", operands)
    put("fuzz_analyse", "noise.bin", bytes((i * 131 + 7) & 0xFF for i in range(256)))


def png(width, height, rgba=False, interlace=0):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    channels = 4 if rgba else 3
    rows = b"".join(b"\x00" + bytes(((x * 16 + y * 8 + c * 60) & 0xFF) for x in range(width) for c in range(channels))
                    for y in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 6 if rgba else 2, 0, 0, interlace)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")


def art(jpeg_tool):
    # Even lengths load as a sky, odd ones as a backdrop; pad with a byte after IEND.
    for name, data in (("sky.png", png(16, 8)), ("backdrop.png", png(8, 8, rgba=True)),
                       ("huge-header.png", png(1, 1)[:16] + struct.pack(">II", 0x7FFFFFFF, 0x7FFFFFFF) +
                        png(1, 1)[24:])):
        put("fuzz_art", name, data)
        put("fuzz_art", "odd-" + name, data + b"\x00")
    if jpeg_tool:
        with tempfile.TemporaryDirectory() as d:
            exe = os.path.join(d, "jpeg")
            subprocess.check_call([jpeg_tool, "-O1", "-o", exe, os.path.join(HERE, "make_jpeg_seeds.c"), "-lm"])
            subprocess.check_call([exe, os.path.join(CORPUS, "fuzz_art")])


def ui():
    with open(os.path.join(ROOT, "assets", "ui", "menu.rml"), "rb") as f:
        put("fuzz_ui", "menu.rml", f.read())
    with open(os.path.join(ROOT, "tools", "ui_preview", "menu_sample.rml"), "rb") as f:
        put("fuzz_ui", "menu_sample.rml", f.read())
    put("fuzz_ui", "rows.rml", """<rml><head><title>Rows</title><style>
body { font-family: "Barlow Condensed"; font-size: 20dp; color: #ffffff; }
#panel { position: absolute; left: 10%; top: 50dp; width: 400dp; height: 300dp; background-color: #101010a0; }
.row { position: relative; padding: 0dp 10dp; line-height: 30dp; overflow: auto; white-space: nowrap; }
.row.selected .arrow, div > span { color: rgba(32, 32, 32, 128); }
.key { font-style: italic; font-weight: bold; }
</style></head><body><div id="panel"><div class="row selected" id="r0"><span class="label">Volume</span>
<span class="value"><span class="arrow">&lt;&nbsp;</span>100%<span class="arrow">&nbsp;&gt;</span></span></div>
<p>Press <span class="key">Esc</span> &amp; go</p></div></body></rml>""")
    put("fuzz_ui", "unclosed.rml", "<rml><head><style>body { color: #zzz; font-size: -3dp; </style><body><div><span>&bogus;")


def f32(x):
    return struct.unpack("<I", struct.pack("<f", x))[0]


class List:
    def __init__(self):
        self.words = []

    def u32(self, v):
        self.words += [v & 0xFFFF, (v >> 16) & 0xFFFF]
        return self

    def f(self, x):
        return self.u32(f32(x))

    def u16(self, v):
        self.words.append(v & 0xFFFF)
        return self

    def viewport(self, cx, cy, x0, x1, y0, y1):
        self.u32(3).u32(0)
        for a, b in ((cx, 422 - cy), (x0, 422 - y1), (x1, 422 - y0)):
            self.u16(a).u16(0).u16(b).u16(0)
        return self


def display_lists():
    identity = [1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 40]

    def obj(points):
        words = [f32(x) for x in (0, 0, 0, 1, 1, 1)]
        for flags, normal, a, b in points:
            words.append(flags)
            words += [f32(x) for x in normal + a + b]
        words.append(0)
        return words

    cube = obj([(1 | 1 << 14, (0, 0, -1), (-5, -5, 0), (5, -5, 0)),
                (1, (0, 0, -1), (5, 5, 0), (-5, 5, 0)),
                (2 | 1 << 13, (0, 1, 0), (0, 8, 3), (0, 0, 0))])
    for name, pass1, factor in (("object", False, 0), ("pass1-factor2", True, 1)):
        l = List()
        l.viewport(248, 192, 0, 495, 0, 383).u32(9).f(50).f(50).u32(10).f(0).f(0).f(-1)
        l.u32(11)
        for x in identity:
            l.f(x)
        l.u32(6).u32(0).u32(1).u32(0x10204080)
        l.u32(4).u32(0x40000).u32(1).u32(0x7C00).u32(0x03E0)
        l.u32(65 if pass1 else 1).u32(0x40000).u32(0x800000).u32(0)
        l.u32(7).u32(1).u32(12).f(1).f(-1)
        # Direct polygons: a quad and a triangle, then the close.
        l.u32(2).u32(0x40001).u32(0)
        for x in (0, 0, 30):
            l.f(x)
        l.u32(0)
        for x in (10, 0, 30):
            l.f(x)
        l.u32(1).u16(0).u16(0x8000).u32(0).f(10).f(10).f(30).f(30).f(0).f(10).f(30)
        l.u32(2).u16(0).u16(0x4000).u32(0).f(-10).f(5).f(30)
        l.u32(0).u16(0).u16(0)
        l.u32(0xFF)
        head = bytes([factor | 4, 0x00]) + struct.pack("<H", len(l.words))
        body = struct.pack("<%dH" % len(l.words), *l.words)
        polygons = struct.pack("<%dI" % len(cube), *cube)
        palette = struct.pack("<8H", *[0x8000 | (i * 0x0421) for i in range(8)])
        # The palette is the input's last eighth: pad the polygon part to fit.
        polygons += bytes(max(0, 7 * len(palette) - len(polygons)))
        put("fuzz_display_list", name, head + body + polygons + palette)
    put("fuzz_display_list", "noise", bytes((i * 97 + 13) & 0xFF for i in range(512)))


def tgp():
    def cmd(n):
        return bytes([3, n])

    def word(v):
        return bytes([0]) + struct.pack("<I", v)

    seq = b""
    seq += cmd(0x10) + cmd(0x12) + word(f32(1)) + word(f32(2)) + word(f32(3))  # identity, translate
    seq += cmd(0x14) + word(0x4000) + cmd(0x11) + bytes([4]) * 12            # rotate x, read matrix
    seq += cmd(0x00) + word(f32(1.5)) + word(f32(2.25)) + bytes([4])         # add
    seq += cmd(0x03) + word(f32(1)) + word(0) + bytes([4])                   # div by zero
    seq += bytes([5]) + struct.pack("<I", 0x8000FFFF) + bytes([6]) + struct.pack("<I", 0x3F800000) + bytes([7])
    put("fuzz_tgp", "functions", seq)
    put("fuzz_tgp", "random-values", cmd(0x64) + word(0x7FFFFFFF) + bytes([4]) * 4)
    put("fuzz_tgp", "every-function", b"".join(cmd(n) + word(f32(n)) * 3 for n in range(0x68)))


def main():
    jpeg_tool = None
    if "--jpeg-tool" in sys.argv:
        jpeg_tool = sys.argv[sys.argv.index("--jpeg-tool") + 1]
    zips()
    rom_sets()
    settings()
    saves()
    code()
    art(jpeg_tool)
    ui()
    display_lists()
    tgp()


if __name__ == "__main__":
    main()
