#!/usr/bin/env python3
"""Prints the benchmark's markdown tables from the timings that bench/run collected.

Usage: report.py RESULTS_TSV

Each line of RESULTS_TSV: setting, size label, input bytes, tool, run number, wall seconds, peak
resident memory in KiB, CPU seconds (user and system). In each setting the first tool named is
the one the others are compared with; the setting "output" holds the runs into other kinds of
output.
"""

import collections
import sys

MB = 1_000_000

# Goals for quenvar-cli on this machine.
MIN_SPEEDUP = 5.0  # over the fastest peer, at 10 MB and 100 MB, under every setting
MAX_GROWTH = 11.0  # 100 MB time / 10 MB time
MAX_MEMORY = 4.0   # peak memory / input size

SETTINGS = {
    'list': '--path fruit/',
    'case': '--path fruit/ --word-case upper --link-case lower',
    'pattern': "--path fruit/ --pattern '<li>*href*</li>'",
}
OUTPUTS = {
    'null': 'standard output to /dev/null',
    'pipe': 'standard output through a pipe into cat',
    'file': 'standard output redirected to a file on disk',
    'option': '`-o FILE` on disk',
}
# Rows that are neither quenvar-cli nor a peer.
FLOOR = 'limit'
NOT_PEERS = ('cat', FLOOR)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    # (setting, size, tool) -> [input bytes, best seconds, highest peak KiB, CPU seconds of the best run]
    best = collections.OrderedDict()
    for line in open(sys.argv[1]):
        setting, size, input_bytes, tool, _run, seconds, peak_kib, cpu = line.rstrip('\n').split('\t')
        entry = best.setdefault((setting, size, tool), [int(input_bytes), float('inf'), 0, 0.0])
        if float(seconds) < entry[1]:
            entry[1], entry[3] = float(seconds), float(cpu)
        entry[2] = max(entry[2], int(peak_kib))

    sections = list(dict.fromkeys((setting, size) for setting, size, _ in best))
    tools_of = collections.defaultdict(list)
    for setting, size, tool in best:
        tools_of[(setting, size)].append(tool)

    for setting, size in sections:
        tools = tools_of[(setting, size)]
        ours = tools[0]
        input_bytes, our_seconds, our_kib, _ = best[(setting, size, ours)]
        floor = best.get((setting, size, FLOOR))
        if setting == 'output':
            print(f'\n### {size} input ({input_bytes / MB:.2f} MB): where the page goes\n')
        else:
            print(f'\n### {size} input ({input_bytes / MB:.2f} MB), `{SETTINGS.get(setting, setting)}`\n')
        print(f'| program | seconds (best of runs) | CPU seconds | input MB/s | peak memory MB '
              f'| time / {ours} |{f" time / {FLOOR} |" if floor else ""} memory / {ours} |')
        print('|---|---:|---:|---:|---:|---:|' + ('---:|' if floor else '') + '---:|')
        for tool in tools:
            _, seconds, kib, cpu = best[(setting, size, tool)]
            label = tool
            if setting == 'output':
                name, how = tool.split(', ')
                label = f'{name}, {OUTPUTS.get(how, how)}'
            print(f'| {label} | {seconds:.3f} | {cpu:.2f} | {input_bytes / MB / seconds:.1f} '
                  f'| {kib * 1024 / MB:.1f} | {seconds / our_seconds:.2f} |'
                  + (f' {seconds / floor[1]:.2f} |' if floor else '')
                  + f' {kib / our_kib:.2f} |')

    print('\n### quenvar-cli goals\n')
    failures = 0

    def check(label, value, met, goal):
        nonlocal failures
        failures += not met
        print(f'- {label}: {value:.2f} ({"met" if met else "MISSED"}, goal {goal})')

    for setting, size in sections:
        if setting == 'output' or size not in ('10MB', '100MB'):
            continue
        tools = tools_of[(setting, size)]
        ours = tools[0]
        peers = [tool for tool in tools[1:] if tool not in NOT_PEERS and not tool.startswith(ours)]
        if peers:
            fastest = min(peers, key=lambda tool: best[(setting, size, tool)][1])
            speedup = best[(setting, size, fastest)][1] / best[(setting, size, ours)][1]
            check(f'speed-up over the fastest peer ({fastest}) at {size}, `{SETTINGS[setting]}`',
                  speedup, speedup >= MIN_SPEEDUP, f'>= {MIN_SPEEDUP:g}')
    ours = 'quenvar-cli'
    if ('list', '10MB', ours) in best and ('list', '100MB', ours) in best:
        growth = best[('list', '100MB', ours)][1] / best[('list', '10MB', ours)][1]
        check('100 MB time / 10 MB time (linearity)', growth, growth <= MAX_GROWTH,
              f'<= {MAX_GROWTH:g}')
    for setting, size in sections:
        if setting != 'list':
            continue
        input_bytes, seconds, kib, _ = best[(setting, size, ours)]
        ratio = kib * 1024 / input_bytes
        if size in ('10MB', '100MB'):
            check(f'peak memory / input size at {size}', ratio, ratio <= MAX_MEMORY,
                  f'<= {MAX_MEMORY:g}')
        else:
            print(f'- peak memory / input size at {size}: {ratio:.2f} (the memory every run '
                  f'starts with outweighs the input; not judged)')
        if (setting, size, FLOOR) in best:
            print(f'- time / the one-thread floor ({FLOOR}) at {size}: '
                  f'{seconds / best[(setting, size, FLOOR)][1]:.2f} (not judged)')
    print(f'\n{"All goals met." if not failures else f"{failures} goal(s) missed."}')


if __name__ == '__main__':
    main()
