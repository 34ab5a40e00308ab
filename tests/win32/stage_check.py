"""Judges a screenshot of the saver on a screen larger than its 640 x 480 stage.
    python3 stage_check.py RAW_RGB WIDTH HEIGHT FACTOR
RAW_RGB holds WIDTH x HEIGHT pixels of 3 bytes (ImageMagick's rgb: output).
FACTOR n of 2 or more: the stage is magnified n times, so every n x n block of the picture is one
colour, and the picture shows more than one colour. A width or height that n does not divide
leaves a margin (the picture is centred, whole blocks only): the margin is all the picture's
commonest colour, the saver's background.
FACTOR 1: the stage keeps its own size: nearly all the screen outside the centred 640 x 480
rectangle is the corner's colour (the margin; sprites may fly over it), and some 2 x 2 block
has two colours.
Prints what is wrong and exits 1; exits 0 when the screenshot is as expected."""
import sys

path, width, height, factor = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
data = open(path, "rb").read()
if len(data) != width * height * 3:
    sys.exit(f"the screenshot has {len(data)} bytes, expected {width * height * 3}")


def pixel(x, y):
    i = (y * width + x) * 3
    return data[i:i + 3]


# Where the magnified picture of the whole logical screen lands.
n = max(factor, 2)
left, top = (width - width // n * n) // 2, (height - height // n * n) // 2
right, bottom = left + width // n * n, top + height // n * n


def split_blocks():
    """The first n x n block of the picture that is not one colour, or None."""
    for y in range(top, bottom - n + 1, n):
        for x in range(left, right - n + 1, n):
            first = pixel(x, y)
            block = first * n
            for k in range(n):
                i = ((y + k) * width + x) * 3
                if data[i:i + 3 * n] != block:
                    return x, y
    return None


colours = {pixel(x, y) for y in range(0, height, 7) for x in range(0, width, 7)}
if len(colours) < 2:
    sys.exit("the screen is all one colour")

if factor >= 2:
    split = split_blocks()
    if split:
        sys.exit(f"the {n} x {n} block at {split} has more than one colour: the stage is not magnified crisply")
    counts = {}
    for y in range(top, bottom, 5):
        for x in range(left, right, 5):
            counts[pixel(x, y)] = counts.get(pixel(x, y), 0) + 1
    background = max(counts, key=counts.get)
    for y in range(height):
        for x in range(width):
            if not (left <= x < right and top <= y < bottom) and pixel(x, y) != background:
                sys.exit(f"the margin at ({x}, {y}) is {tuple(pixel(x, y))}, the background is {tuple(background)}")
elif factor == 1:
    margin = pixel(0, 0)
    sx, sy = (width - 640) // 2, (height - 480) // 2
    outside = [(x, y) for y in range(height) for x in range(width)
               if not (sx <= x < sx + 640 and sy <= y < sy + 480)]
    drawn = [p for p in outside if pixel(*p) != margin]
    if len(drawn) * 100 > len(outside):
        sys.exit(f"{len(drawn)} of the {len(outside)} pixels outside the centred 640 x 480 stage are drawn,"
                 f" the first at {drawn[0]}")
    if split_blocks() is None:
        sys.exit("every 2 x 2 block is one colour: the stage looks magnified")
else:
    sys.exit(f"factor {factor}: expected 1 or more")
