#!/usr/bin/env python3
"""Prints the benchmark's markdown tables from the timings that bench/run collected.

Usage: report.py RESULTS_TSV

Each line of RESULTS_TSV: size label, input bytes, tool, run number, wall seconds, peak
resident memory in KiB, CPU seconds (user and system). The first tool named is the one the others are compared with.
"""

import collections
import sys

MB = 1_000_000

# Goals for quenvar-cli on this machine.
MIN_SPEEDUP = 5.0  # over the fastest peer, at 10 MB and 100 MB
MAX_GROWTH = 11.0  # 100 MB time / 10 MB time
MAX_MEMORY = 4.0   # peak memory / input size


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    # (size, tool) -> [input bytes, best seconds, highest peak KiB, CPU seconds of the best run]
    best = collections.OrderedDict()
    for line in open(sys.argv[1]):
        size, input_bytes, tool, _run, seconds, peak_kib, cpu = line.split('\t')
        entry = best.setdefault((size, tool), [int(input_bytes), float('inf'), 0, 0.0])
        if float(seconds) < entry[1]:
            entry[1], entry[3] = float(seconds), float(cpu)
        entry[2] = max(entry[2], int(peak_kib))

    sizes = list(dict.fromkeys(size for size, _ in best))
    tools = list(dict.fromkeys(tool for _, tool in best))
    ours = tools[0]
    # Our own rows under other settings are no peers.
    peers = [tool for tool in tools[1:] if tool != 'cat' and not tool.startswith(ours)]

    for size in sizes:
        input_bytes, our_seconds, our_kib, _ = best[(size, ours)]
        print(f'\n### {size} input ({input_bytes / MB:.2f} MB)\n')
        print(f'| program | seconds (best of runs) | CPU seconds | input MB/s | peak memory MB '
              f'| time / {ours} | memory / {ours} |')
        print('|---|---:|---:|---:|---:|---:|---:|')
        for tool in tools:
            _, seconds, kib, cpu = best[(size, tool)]
            print(f'| {tool} | {seconds:.3f} | {cpu:.2f} | {input_bytes / MB / seconds:.1f} '
                  f'| {kib * 1024 / MB:.1f} | {seconds / our_seconds:.2f} '
                  f'| {kib / our_kib:.2f} |')

    print(f'\n### {ours} goals\n')
    failures = 0

    def check(label, value, met, goal):
        nonlocal failures
        failures += not met
        print(f'- {label}: {value:.2f} ({"met" if met else "MISSED"}, goal {goal})')

    for size in sizes:
        if size in ('10MB', '100MB') and peers:
            fastest = min(peers, key=lambda tool: best[(size, tool)][1])
            speedup = best[(size, fastest)][1] / best[(size, ours)][1]
            check(f'speed-up over the fastest peer ({fastest}) at {size}', speedup,
                  speedup >= MIN_SPEEDUP, f'>= {MIN_SPEEDUP:g}')
    if ('10MB', ours) in best and ('100MB', ours) in best:
        growth = best[('100MB', ours)][1] / best[('10MB', ours)][1]
        check('100 MB time / 10 MB time (linearity)', growth, growth <= MAX_GROWTH,
              f'<= {MAX_GROWTH:g}')
    for size in sizes:
        input_bytes, _, kib, _ = best[(size, ours)]
        ratio = kib * 1024 / input_bytes
        if size in ('10MB', '100MB'):
            check(f'peak memory / input size at {size}', ratio, ratio <= MAX_MEMORY,
                  f'<= {MAX_MEMORY:g}')
        else:
            print(f'- peak memory / input size at {size}: {ratio:.2f} (the memory every run '
                  f'starts with outweighs the input; not judged)')
    print(f'\n{"All goals met." if not failures else f"{failures} goal(s) missed."}')


if __name__ == '__main__':
    main()
