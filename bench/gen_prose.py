#!/usr/bin/env python3
"""Writes deterministic prose of about SIZE bytes, for the space divider.

Usage: gen_prose.py SIZE_BYTES OUTPUT_FILE [SEED]

Sentences of the word lists' words (bench/gen_words.py), one space between words and between
sentences, wrapped at about 72 characters with LF, a blank line between paragraphs, and one
paragraph in ten with CR LF line ends instead. 8 % of the words are outside ASCII, 2 % hold some
of the nine characters \\ / < > ? * : | ", and one sentence in eight is a question. The file ends
with a line break, so that copies of it joined one after the other are prose as well.
"""

import random
import sys

from gen_words import FILTERED, FOREIGN, FRUIT, WORDS, write_blocks

PLAIN = WORDS + FRUIT
# Words after which a comma is written.
COMMA = 0.06


def make_word(rng):
    roll = rng.random()
    if roll < 0.08:
        return rng.choice(FOREIGN)
    if roll < 0.10:
        return rng.choice(FILTERED)
    word = rng.choice(PLAIN)
    if roll < 0.10 + COMMA:
        word += ','
    return word


def make_sentence(rng):
    words = [make_word(rng) for _ in range(rng.randint(4, 16))]
    words[0] = words[0][:1].upper() + words[0][1:]
    words[-1] = words[-1].rstrip(',') + ('?' if rng.random() < 0.125 else '.')
    return words


def make_paragraph(rng):
    """A paragraph's words, wrapped, with its line break; the line breaks take the place of
    spaces."""
    words = []
    for _ in range(rng.randint(2, 9)):
        words += make_sentence(rng)
    line_end = '\r\n' if rng.random() < 0.1 else '\n'
    lines, line, width = [], [], 0
    for word in words:
        if line and width + 1 + len(word) > 72:
            lines.append(' '.join(line))
            line, width = [], 0
        width += len(word) + (1 if line else 0)
        line.append(word)
    lines.append(' '.join(line))
    return line_end.join(lines) + line_end + line_end


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    size = int(sys.argv[1])
    seed = int(sys.argv[3]) if len(sys.argv) == 4 else 2024
    rng = random.Random(seed + size)
    # Cut at the last paragraph end that keeps the file within size.
    write_blocks(
        sys.argv[2], size, lambda: ''.join(make_paragraph(rng) for _ in range(500)), b'\n\n', 1
    )


if __name__ == '__main__':
    main()
