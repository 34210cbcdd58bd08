#!/usr/bin/python3
"""Peer for the code page tests: Python's own cp936 codec lists every valid
two-byte code. Writes the codes (GBK bytes) and the same text as UTF-8."""
import sys

gbk, text = bytearray(), []
for lead in range(0x81, 0xFF):
    for trail in range(0x40, 0xFF):
        if trail == 0x7F:
            continue
        pair = bytes([lead, trail])
        try:
            text.append(pair.decode("cp936"))
        except UnicodeDecodeError:
            continue
        gbk += pair
with open(sys.argv[1], "wb") as f:
    f.write(gbk)
with open(sys.argv[2], "wb") as f:
    f.write("".join(text).encode("utf-8"))
