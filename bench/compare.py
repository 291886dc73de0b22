#!/usr/bin/env python3
"""Checks that pages hold the same entries: the lines between "<body>" and "</body>".

Usage: compare.py REFERENCE OTHER...

Exits with status 1 and names the first differing line when an entry differs; tells (without
failing) when pages differ only outside the entries, in the byte-order mark or the header.
"""

import hashlib
import itertools
import sys


def entry_lines(path):
    """Yields the entry lines of the page at path, line ends included."""
    with open(path, 'rb') as page:
        inside = False
        for line in page:
            bare = line.rstrip(b'\r\n').removeprefix(b'\xef\xbb\xbf')
            if not inside:
                inside = bare == b'<body>'
            elif bare == b'</body>':
                return
            else:
                yield line


def file_digest(path):
    digest = hashlib.sha256()
    with open(path, 'rb') as f:
        for block in iter(lambda: f.read(1 << 20), b''):
            digest.update(block)
    return digest.hexdigest()


def first_difference(reference, other):
    pairs = itertools.zip_longest(entry_lines(reference), entry_lines(other))
    for number, (want, got) in enumerate(pairs, start=1):
        if want != got:
            return number, want, got
    return None


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    reference, others = sys.argv[1], sys.argv[2:]
    reference_digest = file_digest(reference)
    failed = False
    for other in others:
        difference = first_difference(reference, other)
        if difference:
            number, want, got = difference
            print(f'ENTRIES DIFFER: {other} from {reference} at entry line {number}:\n'
                  f'  expected {want!r}\n  got      {got!r}', file=sys.stderr)
            failed = True
        elif file_digest(other) != reference_digest:
            print(f'note: {other} has the same entries as {reference} but differs in the '
                  f'byte-order mark, header or footer', file=sys.stderr)
    sys.exit(1 if failed else 0)


if __name__ == '__main__':
    main()
