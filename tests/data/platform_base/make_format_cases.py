#!/usr/bin/python3
"""Writes format_cases.txt: numeric printf conversions as Python's %-operator
(C printf semantics, correctly rounded) formats them.
Line: format TAB kind (i = 32-bit int, q = 64-bit int, u = 32-bit unsigned, f = double) TAB value TAB result."""
import os

ints = [0, 7, -7, 42, 2024, -2147483648, 2147483647]
uints = [0, 10, 255, 0xDEADBEEF, 4294967295]
quads = [-9223372036854775808, 9223372036854775807, 1234567890123]
doubles = [0.0, -0.0, 0.5, 1.5, 2.5, 2.675, -3.14159265358979, 12.3456789, 0.000123456,
           114.123456789012, 1e20, -1e-7, 123456.789, 59.9999, 99.995]

int_formats = ["%d", "%02d", "%04d", "%i", "%5d", "%-5d|", "%+d", "% d", "%05d", "%.3d"]
# "%#x" and "%#o" are left out: Python's alternate forms ("0o12", "0x0") are not C's.
uint_formats = ["%u", "%x", "%lx", "%02X", "%08X", "%o"]
quad_formats = ["%I64d", "%lld", "%20lld"]
double_formats = ["%.2f", "%.3f", "%.10f", "%02.0f", "%2f", "%05.2f", "%09.6f", "%10.4f", "%-10.2f|", "%+.1f",
                  "%f", "%e", "%E", "%.3e", "%g", "%G", "%.8g", "%#.0f", "%012.4f"]

def c_format(fmt, value):
    # Python has no length modifiers; C's I64/ll/l do not change the text.
    return fmt.replace("I64", "").replace("ll", "").replace("l", "") % value

with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "format_cases.txt"), "w") as out:
    for kind, formats, values in (("i", int_formats, ints), ("u", uint_formats, uints),
                                  ("q", quad_formats, quads), ("f", double_formats, doubles)):
        for fmt in formats:
            for v in values:
                out.write(f"{fmt}\t{kind}\t{v!r}\t{c_format(fmt, v)}\n")
