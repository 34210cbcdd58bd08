#!/usr/bin/env python3
"""Writes receiver blocks byte by byte from the block tables, with Python's
struct module, as fixtures both the decoder and the simulator's encoder are
checked against. Values are listed here so the tests can name them.

msg1.bin  position: age 7, 9 satellites, week 2300, seconds 302400.5,
          lat 30.5, lon 114.25, height 25.5, velocities 0, sigma 0.75, mode 4
msg2.bin  DOP: tracked mask 0xB60000FF (13 bits), used mask 0xF1 (5 bits),
          HDOP 1.2 (12 tenths), VDOP 1.6 (16 tenths)
msg99.bin channels: week 2300, seconds 302400.5; channel 0 PRN 5 status 79
          elevation 45 azimuth byte 100 count 617; channel 1 PRN 12 status 15
          elevation 200 azimuth byte 179 count 0; channels 2..11 empty
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def block(msg_id, data):
    checksum = sum(data) & 0xFFFF
    return b"$BIN" + struct.pack("<HH", msg_id, len(data)) + data + struct.pack("<H", checksum) + b"\r\n"


def msg1():
    data = struct.pack("<BBHdddfffffHH", 7, 9, 2300, 302400.5, 30.5, 114.25,
                       25.5, 0.0, 0.0, 0.0, 0.75, 4, 0)
    assert len(data) == 52
    return block(1, data)


def msg2():
    data = struct.pack("<IIHHHH", 0xB60000FF, 0xF1, 0, 12, 16, 0)
    return block(2, data)


def msg99():
    data = bytearray(struct.pack("<HHd", 2300, 0, 302400.5))
    for i in range(12):
        entry = bytearray(24)
        entry[0] = i
        if i == 0:
            entry[1], entry[2], entry[8], entry[9] = 5, 79, 45, 100
            entry[12:14] = struct.pack("<H", 617)
        elif i == 1:
            entry[1], entry[2], entry[8], entry[9] = 12, 15, 200, 179
        data += entry
    assert len(data) == 300
    return block(99, bytes(data))


for name, make in (("msg1.bin", msg1), ("msg2.bin", msg2), ("msg99.bin", msg99)):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(make())
