#!/usr/bin/env python3
"""Prints the benchmark's markdown tables and goals from the timings that bench/run collected.

Usage: report.py RESULTS_TSV

Each line of RESULTS_TSV: setting, size label, input bytes, tool, run number, wall seconds, peak
resident memory in KiB, CPU seconds (user and system). In each setting the first tool named is
the one the others are compared with; the setting "output" holds the runs into other kinds of
output ("tool, output"), the setting "shape" the runs on inputs of other shapes ("tool, shape").

The pipe lines come from the environment that bench/run sets: PIPE_USUAL (bytes of a new pipe),
PIPE_MAX (/proc/sys/fs/pipe-max-size), PIPE_CLI (quenvar-cli's standard output pipe while it
writes) and PIPE_LIMIT (the floor's).
"""

import collections
import os
import sys

MB = 1_000_000

# Goals for quenvar-cli on this machine.
MIN_SPEEDUP = {'list': 5.0, 'case': 5.0, 'pattern': 5.0, 'space': 8.0}  # over the fastest peer
SPEEDUP_SIZES = ('10MB', '100MB')
MAX_FLOOR = 1.0  # time / the floor's time, for each output
FLOOR_SIZES = ('100MB', '1000MB')
MAX_OPTION = 1.0  # -o time / standard output redirected to a file
MAX_SHAPE = 1.3  # time on an input of another shape / time on plain ASCII of the same size
MAX_GROWTH = 11.0  # time at ten times the input / time at the input
MAX_MEMORY = 4.0  # peak memory / input size
JUDGED_SIZES = ('10MB', '100MB', '1000MB')

SETTINGS = {
    'list': '--path fruit/',
    'case': '--path fruit/ --word-case upper --link-case lower',
    'pattern': "--path fruit/ --pattern '<li>*href*</li>'",
    'space': '--path fruit/ --divider space',
}
INPUTS = {'space': 'prose'}
OUTPUTS = {
    'null': 'standard output to /dev/null',
    'pipe': 'standard output through a pipe into cat',
    'file': 'standard output redirected to a file on disk',
    'option': '`-o FILE` on disk',
}
SHAPES = {
    'ascii': 'ASCII only',
    'ascii-end': 'ASCII, one word outside ASCII at its end',
    'ascii-start': 'ASCII, one word outside ASCII at its start',
    'words': 'the word list, 10 % of its words outside ASCII',
}
OURS = 'quenvar-cli'
# Rows that are neither quenvar-cli nor a peer.
FLOOR = 'limit'
NOT_PEERS = ('cat', FLOOR)


def read(path):
    """(setting, size, tool) -> [input bytes, best seconds, highest peak KiB, CPU of the best]."""
    best = collections.OrderedDict()
    for line in open(path):
        setting, size, input_bytes, tool, _run, seconds, peak_kib, cpu = line.rstrip('\n').split('\t')
        entry = best.setdefault((setting, size, tool), [int(input_bytes), float('inf'), 0, 0.0])
        if float(seconds) < entry[1]:
            entry[1], entry[3] = float(seconds), float(cpu)
        entry[2] = max(entry[2], int(peak_kib))
    return best


def label(setting, tool):
    if ', ' not in tool:
        return tool
    name, what = tool.split(', ', 1)
    return f'{name}, {(OUTPUTS if setting == "output" else SHAPES).get(what, what)}'


def floor_of(tool):
    """The floor's row that a row is compared with: the same output or shape."""
    return f'{FLOOR}, {tool.split(", ", 1)[1]}' if ', ' in tool else FLOOR


def print_tables(best, sections, tools_of):
    for setting, size in sections:
        tools = tools_of[(setting, size)]
        ours = tools[0]
        input_bytes, our_seconds, our_kib, _ = best[(setting, size, ours)]
        floors = any((setting, size, floor_of(tool)) in best for tool in tools)
        if setting == 'output':
            title = f'{size} input ({input_bytes / MB:.2f} MB): where the page goes'
        elif setting == 'shape':
            title = f'{size} input: input shapes, `{SETTINGS["list"]}`'
        else:
            title = (f'{size} input ({INPUTS.get(setting, "words")}, {input_bytes / MB:.2f} MB), '
                     f'`{SETTINGS.get(setting, setting)}`')
        print(f'\n### {title}\n')
        print(f'| program | seconds (best of runs) | CPU seconds | input MB/s | peak memory MB '
              f'| time / {label(setting, ours)} |{" time / limit |" if floors else ""} '
              f'memory / {ours.split(", ")[0]} |')
        print('|---|---:|---:|---:|---:|---:|' + ('---:|' if floors else '') + '---:|')
        for tool in tools:
            row_bytes, seconds, kib, cpu = best[(setting, size, tool)]
            floor = best.get((setting, size, floor_of(tool)))
            print(f'| {label(setting, tool)} | {seconds:.3f} | {cpu:.2f} '
                  f'| {row_bytes / MB / seconds:.1f} | {kib * 1024 / MB:.1f} '
                  f'| {seconds / our_seconds:.2f} |'
                  + ((f' {seconds / floor[1]:.2f} |' if floor else ' |') if floors else '')
                  + f' {kib / our_kib:.2f} |')


class Goals:
    def __init__(self):
        self.missed = 0
        self.unmeasured = 0

    def check(self, text, value, goal, at_least=False, what='time'):
        """A goal line: met, or how many times what the goal allows the time (or memory) is."""
        met = value >= goal if at_least else value <= goal
        self.missed += not met
        over = goal / value if at_least else value / goal
        verdict = 'met' if met else f'MISSED: the {what} is {over:.2f} times what the goal allows'
        print(f'- {text}: {value:.2f} ({verdict}; goal {">=" if at_least else "<="} {goal:g})')

    def unmeasured_line(self, text, why):
        self.unmeasured += 1
        print(f'- {text}: not measured ({why})')


def print_goals(best, sections):
    goals = Goals()

    def seconds(setting, size, tool):
        entry = best.get((setting, size, tool))
        return entry[1] if entry else None

    print('\n### quenvar-cli goals\n')
    print(f'1. At most the one-thread floor\'s time ({FLOOR}), for each place the page goes:\n')
    for size in FLOOR_SIZES:
        for how, place in OUTPUTS.items():
            ours, floor = seconds('output', size, f'{OURS}, {how}'), seconds('output', size, f'{FLOOR}, {how}')
            text = f'{place} at {size}, time / {FLOOR}\'s time'
            if ours is None or floor is None:
                goals.unmeasured_line(text, f'{size[:-2]} not in SIZES')
            else:
                goals.check(text, ours / floor, MAX_FLOOR)

    print('\n2. Every setting fast, against the fastest peer:\n')
    for setting, goal in MIN_SPEEDUP.items():
        for size in SPEEDUP_SIZES:
            tools = [tool for (s, z, tool) in best if s == setting and z == size]
            text = f'`{SETTINGS[setting]}` at {size}'
            peers = [t for t in tools if t not in NOT_PEERS and not t.startswith(OURS)]
            if OURS not in tools or not peers:
                goals.unmeasured_line(text, f'{size[:-2]} not in SIZES')
                continue
            fastest = min(peers, key=lambda tool: seconds(setting, size, tool))
            goals.check(f'{text}, speed-up over {fastest}',
                        seconds(setting, size, fastest) / seconds(setting, size, OURS), goal,
                        at_least=True)

    print('\n3. `-o` no slower than standard output redirected to a file on the same disk:\n')
    for size in JUDGED_SIZES:
        option, file = (seconds('output', size, f'{OURS}, {how}') for how in ('option', 'file'))
        if option is None or file is None:
            continue
        goals.check(f'`-o` time / standard output to a file at {size}', option / file, MAX_OPTION)
        cpu = best[('output', size, f'{OURS}, option')][3]
        print(f'- CPU seconds / seconds of `-o` at {size}: {cpu / option:.2f} (above 1 when more '
              f'than one thread works; not judged)')

    print(f'\n4. No input shape more than {MAX_SHAPE:g} times the time of plain ASCII of the same '
          f'size (`{SETTINGS["list"]}`):\n')
    for size in JUDGED_SIZES:
        plain = seconds('shape', size, f'{OURS}, ascii')
        if plain is None:
            continue
        for shape, text in SHAPES.items():
            other = seconds('shape', size, f'{OURS}, {shape}')
            if shape != 'ascii' and other is not None:
                goals.check(f'{text}, time / ASCII only at {size}', other / plain, MAX_SHAPE)

    print('\n5. Standard output a pipe, enlarged where the system allows (its rows are in 1):\n')
    usual, most = os.environ.get('PIPE_USUAL', ''), os.environ.get('PIPE_MAX', '')
    held = os.environ.get('PIPE_CLI', '')
    if not (usual.isdigit() and most.isdigit() and held.isdigit()):
        goals.unmeasured_line('the pipe quenvar-cli writes to', 'bench/run gave no pipe sizes')
    else:
        met = int(held) > int(usual) or int(most) <= int(usual)
        goals.missed += not met
        print(f'- the pipe quenvar-cli writes to holds {held} bytes; a new pipe {usual}, the '
              f'system allows {most} ({"met" if met else "MISSED: not enlarged"})')

    print(f'\n6. Peak memory at most {MAX_MEMORY:g} times the input (the highest of quenvar-cli\'s '
          f'rows at each size); 1 GB input runs; time grows with the input:\n')
    for size in dict.fromkeys(z for _, z in sections):
        ours = [(kib * 1024 / input_bytes, setting, tool)
                for (setting, z, tool), (input_bytes, _, kib, _) in best.items()
                if z == size and tool.split(', ')[0] == OURS]
        if not ours:
            continue
        ratio, setting, tool = max(ours)
        text = f'peak memory / input at {size} (`{label(setting, tool)}`, {setting})'
        if size in JUDGED_SIZES:
            goals.check(text, ratio, MAX_MEMORY, what='memory')
        else:
            print(f'- {text}: {ratio:.2f} (the memory every run starts with outweighs the input; '
                  f'not judged)')
    if seconds('list', '1000MB', OURS) is None:
        goals.unmeasured_line('1 GB input', 'add 1000 to SIZES')
    else:
        print('- 1 GB input runs: met (its rows above)')
    for small, large in (('10MB', '100MB'), ('100MB', '1000MB')):
        a, b = seconds('list', small, OURS), seconds('list', large, OURS)
        if a is not None and b is not None:
            goals.check(f'{large} time / {small} time (linearity)', b / a, MAX_GROWTH)

    print(f'\n{"All goals measured were met." if not goals.missed else f"{goals.missed} goal(s) missed."}'
          + (f' {goals.unmeasured} not measured.' if goals.unmeasured else ''))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    best = read(sys.argv[1])
    sections = list(dict.fromkeys((setting, size) for setting, size, _ in best))
    tools_of = collections.defaultdict(list)
    for setting, size, tool in best:
        tools_of[(setting, size)].append(tool)
    print_tables(best, sections, tools_of)
    print_goals(best, sections)


if __name__ == '__main__':
    main()
