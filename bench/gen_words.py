#!/usr/bin/env python3
"""Writes a deterministic word list of about SIZE bytes, one word per CR LF line.

Usage: gen_words.py [--ascii] SIZE_BYTES OUTPUT_FILE [SEED]

Most lines are everyday words (fruit, food, common nouns) in several languages, some
with a number or a second word; a few hold the characters \\ / < > ? * : | " that the
page leaves out of links, a few are empty or hold only those characters. With --ascii
every word is ASCII: the words of other languages are left out.
"""

import random
import sys

FRUIT = """apple apricot avocado banana bilberry blackberry blackcurrant blueberry
boysenberry cantaloupe cherry cloudberry coconut cranberry currant damson date
dragonfruit durian elderberry feijoa fig gooseberry grape grapefruit guava
honeydew huckleberry jackfruit jambul jujube kiwi kumquat lemon lime loquat
lychee mandarine mango mangosteen melon mulberry nectarine olive orange papaya
passionfruit peach pear persimmon pineapple plantain plum pomegranate pomelo
quince raisin rambutan raspberry redcurrant salak satsuma soursop strawberry
tamarillo tangerine watermelon""".split()

WORDS = """almond bread butter carrot celery cheese garlic ginger honey leek lentil
onion parsley pepper potato pumpkin radish rice salt spinach sugar tomato turnip
walnut basket garden market orchard harvest kitchen recipe season summer winter
autumn spring morning evening river mountain village window table chair letter
number picture student teacher country family friend water light colour green
yellow purple crimson golden sweet sour bitter fresh ripe juicy dried frozen
Apple Banana Cherry Orange Lemon Mango Peach Pear Plum Grape""".split()

FOREIGN = """äpfel birne kirsche pflaume zitrone pfirsich weintraube erdbeere
heidelbeere johannisbeere stachelbeere brombeere himbeere preiselbeere
mirabelle quitte süßkirsche holunderbeere grüne_äpfel Äpfel Größe Straße
груша яблоко вишня слива лимон апельсин персик виноград клубника малина
черника смородина крыжовник ежевика абрикос арбуз дыня банан Груша Яблоко
pêche poire cerise framboise groseille myrtille châtaigne pruneau mûre
fraise citron pamplemousse ananas noix noisette crème brûlée café
manzana piña limón melocotón fresa sandía plátano naranja
りんご みかん もも ぶどう 苹果 香蕉 西瓜 葡萄 사과 배 딸기
μήλο αχλάδι κεράσι πορτοκάλι λεμόνι σταφύλι""".split()

# Words that hold one or more of the nine characters removed from links.
FILTERED = r"""what? who? why? how? a/b and/or 50/50 km/h c:\fruit\apple
path/to/pear <b>bold</b> <i> x<y a>b star* *star* **note** pipe|line a|b|c
"quoted" say"hi" time:12:30 ratio:1:2 http://fruit.example/plum why?not?
C:\Users\груша\äpfel "Äpfel" <груша> ?*:|"<>/\ grape|vine note:äpfel""".split()

# Lines that are empty once those characters are gone.
ONLY_FILTERED = ['?', '???', '//', '\\', '<>', '*', '::', '|', '""', '?*:|"<>/\\']


def make_line(rng, foreign=FOREIGN, filtered=FILTERED):
    roll = rng.random()
    if roll < 0.005:
        return ''
    if roll < 0.008:
        return rng.choice(ONLY_FILTERED)
    if roll < 0.05:
        return rng.choice(filtered)
    if roll < 0.15:
        return rng.choice(foreign)
    if roll < 0.25:
        return rng.choice(FRUIT) + str(rng.randint(1, 999))
    if roll < 0.33:
        return rng.choice(WORDS) + ' ' + rng.choice(FRUIT)
    if roll < 0.38:
        return rng.choice(FRUIT) + '-' + rng.choice(FRUIT)
    if roll < 0.65:
        return rng.choice(FRUIT)
    return rng.choice(WORDS)


def write_blocks(path, size, make_block, end_mark, margin=0):
    """Writes blocks of text until the file holds size bytes, the last one cut after its last
    end_mark that ends at least margin bytes before size."""
    written = 0
    with open(path, 'wb') as out:
        while written < size:
            data = make_block().encode('utf-8')
            if written + len(data) > size:
                end = data.rfind(end_mark, 0, size - written - margin)
                if end < 0:
                    break
                data = data[: end + len(end_mark)]
            out.write(data)
            written += len(data)


def main():
    args = sys.argv[1:]
    ascii_only = args[:1] == ['--ascii']
    if ascii_only:
        args = args[1:]
    if len(args) not in (2, 3):
        sys.exit(__doc__)
    size = int(args[0])
    seed = int(args[2]) if len(args) == 3 else 2024
    foreign, filtered = FOREIGN, FILTERED
    if ascii_only:
        foreign = WORDS + FRUIT
        filtered = [word for word in FILTERED if word.isascii()]
    rng = random.Random(seed + size)
    write_blocks(
        args[1],
        size,
        lambda: '\r\n'.join(make_line(rng, foreign, filtered) for _ in range(20000)) + '\r\n',
        b'\r\n',
    )


if __name__ == '__main__':
    main()
