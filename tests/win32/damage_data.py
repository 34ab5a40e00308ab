#!/usr/bin/env python3
"""Damages a copy of the demo data as installations get damaged, for the wine tests.

    damage_data.py DATA_FOLDER DAMAGE

Prints the name of the file it damaged, relative to the data folder. The damages:
  missing-pack      the wandering saver's first pack removed (asked for again at each scene change)
  cut-pack          the wandering saver's first pack, cut inside its header
  malformed-record  the rose saver's first pack, its first record claiming more bytes than a file holds
  missing-scene     the rose saver's first motion config file removed
  cut-clip          the rose saver's first motion config file, cut in the middle of a step line
  not-a-picture     a tile picture that is text, neither JPEG nor BMP
  broken-jpeg       a tile picture that starts as a JPEG and holds no image
  too-large         the wandering saver's conf.lst, over a mebibyte of empty lines
"""
import os
import struct
import sys


def first_pack_of(scene):
    """The pack that the first clip of a scene file plays (its drift marker cut off)."""
    with open(scene, "rb") as f:
        lines = [line.rstrip(b"\r\n") for line in f]
    name = [line for line in lines if line][2].decode("ascii")  # after the header and the preamble
    return name[:-2] if len(name) >= 2 and name[-2] == "," else name


def main():
    data, damage = sys.argv[1], sys.argv[2]
    path = lambda name: os.path.join(data, name)
    if damage == "missing-pack":
        name = first_pack_of(path("01.cfg"))
        os.remove(path(name))
    elif damage == "cut-pack":
        name = first_pack_of(path("01.cfg"))
        os.truncate(path(name), 16)
    elif damage == "malformed-record":
        name = first_pack_of(path("bara1.cfg"))
        with open(path(name), "r+b") as f:
            f.seek(24 + 4)  # the first record's length of its picture
            f.write(struct.pack("<I", 0x7FFFFFF0))
    elif damage == "missing-scene":
        name = "bara1.cfg"
        os.remove(path(name))
    elif damage == "cut-clip":
        name = "bara1.cfg"
        with open(path(name), "rb") as f:
            text = f.read()
        step = text.index(b"\n", text.index(b"loop = ")) + 1
        os.truncate(path(name), text.index(b" ", step) + 1)
    elif damage == "not-a-picture":
        name = "REVIEW05.JPG"
        with open(path(name), "wb") as f:
            f.write(b"this is no picture\r\n")
    elif damage == "broken-jpeg":
        name = "REVIEW05.JPG"
        with open(path(name), "wb") as f:
            f.write(b"\xff\xd8" + b"\x00" * 64)
    elif damage == "too-large":
        name = "conf.lst"
        with open(path(name), "ab") as f:
            f.write(b"\r\n" * (1 << 20))
    else:
        sys.exit("unknown damage: " + damage)
    print(name)


if __name__ == "__main__":
    main()
