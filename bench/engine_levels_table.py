#!/usr/bin/env python3
# The per-level tables of docs/performance.md from bench_engine_blit JSON runs: for each benchmark the
# median over the runs of its median, and the ratios under each table. Runs that kept every
# repetition (no --benchmark_report_aggregates_only) also give each ratio from the lower quartile
# of all repetitions of all runs ("q1"): on a busy machine the other programs only ever add time,
# so the lower quartile moves less from run to run than the median. Benchmarks of two contenders
# taking turns within each round (`..._beside_...`) give their ratio from every repetition of every
# run, with its quartiles.
#   LEVELS="sse2 avx2 avx512" python3 bench/engine_levels_table.py RUN_DIR [RUN_DIR...]
# Each RUN_DIR holds LEVEL.json from one run per level (see docs/performance.md).
import json
import os
import statistics
import sys

dirs = sys.argv[1:]
def med(level):
    vals = {}
    for d in dirs:
        js = json.load(open(f"{d}/{level}.json"))
        assert js['context']['lumidrea_cpu'] == level, js['context']['lumidrea_cpu']
        for b in js['benchmarks']:
            if b.get('aggregate_name') != 'median': continue
            n = b['run_name']
            if 'beside' in n:
                vals.setdefault(n + '#over', []).append(turns_ratio(b))
            else:
                vals.setdefault(n, []).append(b['cpu_time'] / 1000.0)
    return {k: statistics.median(v) for k, v in vals.items()}

# The ratio a benchmark of two contenders taking turns gives: ours over memcpy, or the other's
# time over ours.
def turns_ratio(b):
    if 'over_memcpy' in b: return b['over_memcpy']
    return next(v for k, v in b.items() if k.endswith('_over_ours'))

# A side-by-side ratio over every repetition of every run: its median and quartiles.
def spread(level, name):
    v = sorted(turns_ratio(b) for d in dirs for b in json.load(open(f"{d}/{level}.json"))['benchmarks']
               if b.get('run_type') == 'iteration' and b['run_name'] == name)
    return statistics.median(v), v[len(v) // 4], v[(3 * len(v)) // 4]

def lower_quartile(level):
    reps = {}
    for d in dirs:
        for b in json.load(open(f"{d}/{level}.json"))['benchmarks']:
            if b.get('run_type') != 'iteration': continue
            n = b['run_name']
            reps.setdefault(n + '#over' if 'beside' in n else n, []).append(
                turns_ratio(b) if 'beside' in n else b['cpu_time'] / 1000.0)
    return {k: sorted(v)[len(v) // 4] for k, v in reps.items() if len(v) >= 4}
cols = [('256x256', 'sprite'), ('256x256', 'noise'), ('1920x1080', 'sprite'), ('1920x1080', 'noise')]

for level in os.environ.get('LEVELS', 'sse2 avx2 avx512').split():
    m = med(level)
    q = lower_quartile(level)
    def q1(text, ratio):  # the same ratio from the lower quartiles, where the runs kept them
        try:
            return f"{text} (q1 {ratio(q):.2f})"
        except (KeyError, TypeError, ZeroDivisionError):
            return text
    def get(name, area, pat):
        for k in (f"copy/{name}/{pat}/{area}/32bit", f"copy/{name}/{area}/32bit"):
            if k in m: return m[k]
        return None
    print(f"### {level}\n")
    print("| 32 bits, µs | " + " | ".join(f"{a} {p}" for a, p in cols) + " |")
    print("|---|" + "---:|" * 4)
    for name in ['memcpy', 'ours_unkeyed', 'ours_keyed', 'ours_stencil', 'sdl_colorkey', 'sdl_colorkey_rle']:
        cells = []
        for a, p in cols:
            if name in ('memcpy', 'ours_unkeyed') and p == 'noise': cells.append(''); continue
            v = get(name, a, p); cells.append(f"{v:.1f}" if v is not None else '')
        print(f"| `{name}` | " + " | ".join(cells) + " |")
    print()
    for a in ['256x256', '1920x1080']:
        beside = m[f"copy/ours_unkeyed_beside_memcpy/{a}/32bit/manual_time#over"]
        sep = get('ours_unkeyed', a, 'sprite') / get('memcpy', a, 'sprite')
        s = lambda x, y, p: get(x, a, p) / get(y, a, p)
        def sq(x, y, p):
            return lambda t: t[f"copy/{x}/{p}/{a}/32bit"] / t[f"copy/{y}/{p}/{a}/32bit"]
        keyed = q1(f"RLE over keyed {s('sdl_colorkey_rle','ours_keyed','sprite'):.2f}", sq('sdl_colorkey_rle', 'ours_keyed', 'sprite'))
        stencil = q1(f"RLE over stencil {s('sdl_colorkey_rle','ours_stencil','sprite'):.2f}", sq('sdl_colorkey_rle', 'ours_stencil', 'sprite'))
        turns = f"copy/ours_keyed_beside_sdl_rle/sprite/{a}/32bit/manual_time"
        try:
            mid, lo, hi = spread(level, turns)
            keyed += f"; side by side {mid:.2f} (quartiles {lo:.2f} to {hi:.2f})"
        except (StopIteration, statistics.StatisticsError, IndexError):
            pass
        print(f"- {a}: unkeyed over memcpy {beside:.3f} side by side ({sep:.3f} apart); sprite: {keyed}, {stencil}; noise: colour key over keyed {s('sdl_colorkey','ours_keyed','noise'):.1f}, over stencil {s('sdl_colorkey','ours_stencil','noise'):.1f}")
    for p in ['sprite', 'noise']:
        name = lambda what: f"convert/{what}/{p}/256x256/32bit"
        sdl = m[name('sdl')]
        # What the savers' clips make of a frame (its runs and packed stream) first: the goal's
        # line; then the conversion that keeps the whole rows too.
        keyed = m[name('ours_reload_and_convert_for_keyed_draw')] - m[name('ours_reload')]
        line = q1(f"- convert {p}: as a clip's frame {keyed:.1f} µs, SDL {sdl:.1f} µs, ours over SDL {keyed/sdl:.2f}",
                  lambda t: (t[name('ours_reload_and_convert_for_keyed_draw')] - t[name('ours_reload')]) / t[name('sdl')])
        try:  # taking turns with SDL: SDL over ours there, turned round to ours over SDL
            mid, lo, hi = spread(level, f"convert/ours_for_keyed_draw_beside_sdl/{p}/256x256/32bit/manual_time")
            line += f"; side by side ours over SDL {1/mid:.2f} (quartiles {1/hi:.2f} to {1/lo:.2f})"
        except (StopIteration, statistics.StatisticsError, IndexError):
            pass
        rows = m[name('ours_reload_and_convert')] - m[name('ours_reload')]
        line += q1(f"; keeping the rows as well {rows:.1f} µs, over SDL {rows/sdl:.2f}",
                   lambda t: (t[name('ours_reload_and_convert')] - t[name('ours_reload')]) / t[name('sdl')])
        print(line)
    print()
