"""Says whether a screenshot is one of the frames of a headless run: both come as raw RGB bytes
(ImageMagick's rgb: output), the frames one after another.
    python3 frame_match.py SCREEN.rgb FRAMES.rgb [BITS]     exit 0 and the frame's index when one equals
With BITS (5 for a 16-bit screen), only the top BITS of each channel count: the screenshot tool
and the headless run widen 5- and 6-bit channels to 8 bits by different rules."""
import sys

screen = open(sys.argv[1], "rb").read()
frames = open(sys.argv[2], "rb").read()
if len(sys.argv) > 3:
    drop = 8 - int(sys.argv[3])
    table = bytes((v >> drop) for v in range(256))
    screen = screen.translate(table)
    frames = frames.translate(table)
size = len(screen)
if size == 0 or len(frames) % size:
    print(f"sizes differ: the screen has {size} bytes, the frames {len(frames)}")
    sys.exit(2)
for i in range(len(frames) // size):
    if frames[i * size:(i + 1) * size] == screen:
        print(i)
        sys.exit(0)
sys.exit(1)
