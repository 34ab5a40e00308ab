"""Checks the resources compiled into LUMIDREA.scr against the program's sources: every text of
resources/strings.cpp under its number in the string table, spelt the same (so the UTF-8 sources
survived the resource compiler), and the version resource carrying the project's version.
    windres -i LUMIDREA.scr -O rc | python3 resource_table_check.py SOURCE_ROOT
Prints what differs and exits 1; exits 0 when all agree."""
import re
import sys

root = sys.argv[1]
dump = sys.stdin.read()
header = open(f"{root}/resources/strings.h", encoding="utf-8").read()
source = open(f"{root}/resources/strings.cpp", encoding="utf-8").read()
cmake = open(f"{root}/CMakeLists.txt", encoding="utf-8").read()


def unescape(body, wide):
    # windres writes non-ASCII code units of wide strings as \xHHHH.
    digits = 4 if wide else 2
    return re.sub(r"\\x([0-9a-fA-F]{%d})|\\(.)" % digits,
                  lambda m: chr(int(m.group(1), 16)) if m.group(1) else m.group(2), body)


expected = {}
for name, number in re.findall(r"(IDS_[A-Z0-9_]+) = ([0-9]+)", header):
    m = re.search(r"\{%s,\s*\"((?:[^\"\\]|\\.)*)\"\}" % name, source)
    expected[int(number)] = m.group(1).encode().decode("unicode_escape").encode("latin-1").decode("utf-8") if m else None

compiled = {}
for block in re.findall(r"STRINGTABLE\s*BEGIN(.*?)\nEND", dump, re.S):
    for number, wide, body in re.findall(r"^\s*([0-9]+),\s*(L?)\"((?:[^\"\\]|\\.)*)\"", block, re.M):
        compiled[int(number)] = unescape(body, wide == "L")

problems = []
for number, text in sorted(expected.items()):
    if text is None:
        problems.append(f"{number}: no text in strings.cpp")
    elif number not in compiled:
        problems.append(f"{number}: missing from the string table")
    elif compiled[number] != text:
        problems.append(f"{number}: {compiled[number]!r} in the string table, {text!r} in the program")
for number in sorted(set(compiled) - set(expected)):
    problems.append(f"{number}: in the string table but not in the program")
if 57344 not in compiled or compiled[57344] != "LUMIDREA":
    problems.append("57344 is not the title LUMIDREA")

version = re.search(r"project\([^)]*VERSION ([0-9]+)\.([0-9]+)\.?([0-9]*)", cmake)
major, minor, patch = version.group(1), version.group(2), version.group(3) or "0"
if not re.search(rf"FILEVERSION {major}, {minor}, {patch}, 0", dump):
    problems.append(f"FILEVERSION is not {major}, {minor}, {patch}, 0")
if not re.search(rf"VALUE \"ProductVersion\", \"{major}\.{minor}\.{patch}\"", dump):
    problems.append(f"ProductVersion is not {major}.{minor}.{patch}")

for p in problems:
    print(p)
sys.exit(1 if problems else 0)
