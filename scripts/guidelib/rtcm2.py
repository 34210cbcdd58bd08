"""RTCM SC-104 version 2 messages in the 6-of-8 byte form, each word with its
GPS-style parity."""

# Which data bits each parity bit of a GPS-style 30-bit word covers, and which
# parity bit of the word before (29 or 30) it starts from.
_PARITY = (
    (29, (1, 2, 3, 5, 6, 10, 11, 12, 13, 14, 17, 18, 20, 23)),
    (30, (2, 3, 4, 6, 7, 11, 12, 13, 14, 15, 18, 19, 21, 24)),
    (29, (1, 3, 4, 5, 7, 8, 12, 13, 14, 15, 16, 19, 20, 22)),
    (30, (2, 4, 5, 6, 8, 9, 13, 14, 15, 16, 17, 20, 21, 23)),
    (30, (1, 3, 5, 6, 7, 9, 10, 14, 15, 16, 17, 18, 21, 22, 24)),
    (29, (3, 5, 6, 8, 9, 10, 11, 13, 15, 19, 22, 23, 24)),
)


class Rtcm2:
    """A stream of messages: `bytes` holds what is written."""

    def __init__(self):
        self.last = 0  # D29 and D30 of the word before
        self.sequence = 0
        self.bytes = bytearray()

    def word(self, data):
        before = {29: (self.last >> 1) & 1, 30: self.last & 1}
        parity = 0
        for start, bits in _PARITY:
            p = before[start]
            for b in bits:
                p ^= (data >> (24 - b)) & 1
            parity = (parity << 1) | p
        sent = data ^ 0xFFFFFF if before[30] else data
        self.last = parity & 3
        word = (sent << 6) | parity
        for chunk in range(4, -1, -1):
            six = (word >> (chunk * 6)) & 0x3F
            self.bytes.append(0x40 | int('{:06b}'.format(six)[::-1], 2))

    def message(self, kind, station, z_count, data):
        self.word((0x66 << 16) | (kind << 10) | station)
        self.word((z_count << 11) | (self.sequence << 8) | (len(data) << 3))
        self.sequence = (self.sequence + 1) & 7
        for d in data:
            self.word(d)

    def station(self, x_cm, y_cm, z_cm, station=42, z_count=1000):
        """The reference station's earth-centred position in centimetres (type 3)."""
        x, y, z = (v & 0xFFFFFFFF for v in (x_cm, y_cm, z_cm))
        self.message(3, station, z_count, [x >> 8, ((x & 0xFF) << 16) | (y >> 16), ((y & 0xFFFF) << 8) | (z >> 24),
                                        z & 0xFFFFFF])
