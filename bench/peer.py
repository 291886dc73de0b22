#!/usr/bin/env python3
"""The page quenvar-cli --path fruit/ FILE writes, in plain Python: a peer for the benchmark."""

import sys

HEADER = (b'<!-- Quenvar v.1.0 beta -->\r\n<!-- Made with Quenvar -->\r\n<html>\r\n<head>\r\n'
          b'<title>Quenvar</title>\r\n</head>\r\n<body>\r\n')
FOOTER = b'</body>\r\n</html>\r\n'
DROPPED = b'\\/<>?*:|"'

with open(sys.argv[1], 'rb') as f:
    text = f.read()
words = (line.translate(None, DROPPED) for line in text.splitlines())
out = sys.stdout.buffer
# UTF-8 bytes: a non-ASCII byte anywhere means a non-ASCII word, which is never dropped.
if not text.isascii():
    out.write(b'\xef\xbb\xbf')
out.write(HEADER)
out.write(b''.join(b'<a href="fruit/%s.html">%s</a>\r\n<br>\r\n' % (w, w) for w in words if w))
out.write(FOOTER)
