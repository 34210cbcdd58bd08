#!/usr/bin/env python3
"""Writes fuzz_rtcm2/station: RTCM 2 type 1 fillers and a type 3 station
position in the 6-of-8 form, encoded from the GPS parity equations by the
writer the surveyor's guide uses for its caster."""
import pathlib
import sys

here = pathlib.Path(__file__).parent
sys.path.insert(0, str(here.parents[2] / "scripts"))
from guidelib.rtcm2 import Rtcm2  # noqa: E402

w = Rtcm2()
for i in range(3):
    w.message(1, 42, 100 + i, [0x123456, 0x654321, 0x0F0F0F])
w.station(-217634512, 497612288, 356241923, z_count=200)
(here / "fuzz_rtcm2").mkdir(exist_ok=True)
(here / "fuzz_rtcm2" / "station").write_bytes(bytes(w.bytes))
