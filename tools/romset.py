#!/usr/bin/env python3
"""Writes the eight loose ROM region files from the arcade "qn" set.

    tools/romset.py qn.zip [torvikio.zip] [--out FOLDER] [--members FILE]

The program takes the loose files from its data folder (default build/qn) when
FOLDER/maincpu.bin exists. The members' names and CRC-32 values come from the
same assets/qn_members.txt the program reads; where each one goes is the
program's own fixed table, repeated below.
"""

import argparse
import os
import sys
import zipfile
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# (size, fill) of the working buffers; 2 and 3 are not written out.
BUFFERS = [(0x2000000, 0xFF), (0x40000, 0), (0x80000, 0), (0x20000, 0),
           (0xC0000, 0), (0x400000, 0), (0x400000, 0), (0x1000000, 0)]
REGION_FILES = [("maincpu.bin", 0), ("copro_tables.bin", 1), ("polygons.bin", 7),
                ("sndcpu.bin", 4), ("pcm1.bin", 5), ("pcm2.bin", 6)]

# (working buffer, offset, copy mode) of rows 0 to 33.
LAYOUT = [
    (1, 0x0, 2), (1, 0x2, 2), (2, 0x0, 2), (2, 0x2, 2), (2, 0x40000, 2), (2, 0x40002, 2),
    (3, 0x0, 0), (0, 0x200000, 1), (0, 0x200001, 1), (0, 0xFC0000, 0), (0, 0xFE0000, 0),
    (0, 0x1000000, 1), (0, 0x1000001, 1), (0, 0x1100000, 1), (0, 0x1100001, 1),
    (0, 0x1200000, 1), (0, 0x1200001, 1), (0, 0x1300000, 1), (0, 0x1300001, 1),
    (4, 0x0, 3), (4, 0x20000, 3), (4, 0x80000, 3), (5, 0x0, 0), (5, 0x200000, 0),
    (6, 0x0, 0), (6, 0x200000, 0), (7, 0x0, 2), (7, 0x2, 2), (7, 0x400000, 2),
    (7, 0x400002, 2), (7, 0x800000, 2), (7, 0x800002, 2), (7, 0xC00000, 2), (7, 0xC00002, 2),
]


def fail(message):
    sys.exit("romset.py: " + message)


def read_members(path):
    rows, programs = {}, {}
    try:
        lines = open(path, encoding="utf-8").read().splitlines()
    except OSError as e:
        fail(f"can't read the member list {path}: {e.strerror}")
    for number, line in enumerate(lines, 1):
        words = line.split()
        if not words or words[0].startswith("#"):
            continue
        if words[0] == "row" and len(words) == 5 and words[1].isdigit():
            rows[int(words[1])] = (words[2], words[3], "" if words[4] == "-" else words[4])
        elif words[0] in ("tgp", "io") and len(words) == 3:
            programs[words[0]] = (words[1], words[2])
        elif words[0] == "eeprom_header" and len(words) == 3:
            pass  # the program's business, not the region files'
        else:
            fail(f"{path} line {number} is not a member line")
    if sorted(rows) != list(range(len(LAYOUT))):
        fail(f"{path} must give rows 0 to {len(LAYOUT) - 1} once each")
    if any(name == "?" or crc == "?" for name, crc, _ in rows.values()):
        fail(f"{path} holds placeholders instead of the set's file names and CRC-32 values")
    parse = lambda text: int(text, 16)
    rows = [(name, parse(crc), alt) for name, crc, alt in (rows[i] for i in range(len(LAYOUT)))]
    programs = {k: (name, parse(crc)) for k, (name, crc) in programs.items() if crc != "?"}
    return rows, programs


def copy_into(region, offset, mode, data):
    end = len(region)
    n = len(data)
    if mode == 0:
        count = max(0, min(n, end - offset))
        region[offset:offset + count] = data[:count]
    elif mode == 1:
        for k in range(n):
            if offset + 2 * k >= end:
                return
            region[offset + 2 * k] = data[k]
    elif mode in (2, 3):
        step = 4 if mode == 2 else 2
        for k in range(n // 2):
            pair = (data[2 * k], data[2 * k + 1]) if mode == 2 else (data[2 * k + 1], data[2 * k])
            for j in range(2):
                if offset + step * k + j >= end:
                    return
                region[offset + step * k + j] = pair[j]


def entries_of(archives):
    for archive in archives:
        for info in archive.infolist():
            yield archive, info, info.filename.rsplit("/", 1)[-1]


def find(archives, crc, names):
    candidates = [(a, i, n) for a, i, n in entries_of(archives) if i.CRC == crc]
    for a, i, n in candidates:
        if n in names:
            return a, i
    return (candidates[0][0], candidates[0][1]) if candidates else None


def read(archive, info):
    data = archive.read(info)  # checks the CRC-32
    if zlib.crc32(data) != info.CRC:
        raise zipfile.BadZipFile("CRC-32 mismatch")
    return data


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("zips", nargs="+", help="qn.zip, then torvikio.zip if you have it")
    parser.add_argument("--out", default=os.path.join("build", "qn"))
    parser.add_argument("--members", default=os.path.join(ROOT, "assets", "qn_members.txt"))
    args = parser.parse_args()

    rows, programs = read_members(args.members)
    archives = []
    for path in args.zips:
        try:
            archives.append(zipfile.ZipFile(path))
        except (OSError, zipfile.BadZipFile) as e:
            fail(f"can't read {path} as a zip file: {e}")

    buffers = [bytearray([fill]) * size for size, fill in BUFFERS]
    missing = []
    for (name, crc, alt), (buffer, offset, mode) in zip(rows, LAYOUT):
        found = find(archives, crc, {name, alt} - {""})
        if not found:
            missing.append(name)
            continue
        try:
            data = read(*found)
        except (zipfile.BadZipFile, NotImplementedError, RuntimeError, zlib.error) as e:
            fail(f"the zip's copy of {name} is damaged ({e})")
        copy_into(buffers[buffer], offset, mode, data)
    if missing:
        fail("this isn't a complete Quorren set; missing: " + ", ".join(missing))

    os.makedirs(args.out, exist_ok=True)
    outputs = [(f, buffers[b]) for f, b in REGION_FILES]
    for key, file in (("tgp", "tgp_program.bin"), ("io", "ioboard.bin")):
        if key in programs:
            found = find(archives, programs[key][1], {programs[key][0]})
            if found:
                try:
                    outputs.append((file, read(*found)))
                except (zipfile.BadZipFile, NotImplementedError, RuntimeError, zlib.error):
                    pass
    for file, data in outputs:
        with open(os.path.join(args.out, file), "wb") as f:
            f.write(data)
    print(f"wrote {len(outputs)} region files to {args.out}")


if __name__ == "__main__":
    main()
