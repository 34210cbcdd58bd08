#!/usr/bin/env python3
"""Writes fuzz_rtcm2/station: RTCM 2 type 1 fillers and a type 3 station
position in the 6-of-8 form, encoded here from the GPS parity equations."""
import pathlib

EQ = [  # (previous-word bit, data bits) per parity bit D25..D30
    (29, [1, 2, 3, 5, 6, 10, 11, 12, 13, 14, 17, 18, 20, 23]),
    (30, [2, 3, 4, 6, 7, 11, 12, 13, 14, 15, 18, 19, 21, 24]),
    (29, [1, 3, 4, 5, 7, 8, 12, 13, 14, 15, 16, 19, 20, 22]),
    (30, [2, 4, 5, 6, 8, 9, 13, 14, 15, 16, 17, 20, 21, 23]),
    (30, [1, 3, 5, 6, 7, 9, 10, 14, 15, 16, 17, 18, 21, 22, 24]),
    (29, [3, 5, 6, 8, 9, 10, 11, 13, 15, 19, 22, 23, 24]),
]

class Writer:
    def __init__(self):
        self.d29 = self.d30 = 0
        self.seq = 0
        self.out = bytearray()

    def word(self, data):
        bit = lambda i: (data >> (24 - i)) & 1
        parity = 0
        for prev, ds in EQ:
            p = self.d29 if prev == 29 else self.d30
            for i in ds:
                p ^= bit(i)
            parity = (parity << 1) | p
        sent = data ^ 0xFFFFFF if self.d30 else data
        w = (sent << 6) | parity
        self.d29, self.d30 = (parity >> 1) & 1, parity & 1
        for chunk in range(4, -1, -1):
            six = (w >> (chunk * 6)) & 0x3F
            rev = int(f"{six:06b}"[::-1], 2)
            self.out.append(0x40 | rev)

    def message(self, mtype, station, zcount, data):
        self.word((0x66 << 16) | (mtype << 10) | station)
        self.word((zcount << 11) | (self.seq << 8) | (len(data) << 3))
        self.seq = (self.seq + 1) & 7
        for d in data:
            self.word(d)

w = Writer()
for i in range(3):
    w.message(1, 42, 100 + i, [0x123456, 0x654321, 0x0F0F0F])
x, y, z = (v & 0xFFFFFFFF for v in (-217634512, 497612288, 356241923))
w.message(3, 42, 200, [x >> 8, ((x & 0xFF) << 16) | (y >> 16), ((y & 0xFFFF) << 8) | (z >> 24), z & 0xFFFFFF])
here = pathlib.Path(__file__).parent
(here / "fuzz_rtcm2").mkdir(exist_ok=True)
(here / "fuzz_rtcm2" / "station").write_bytes(bytes(w.out))
