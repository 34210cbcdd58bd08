#!/usr/bin/python3
# The two stereographic kinds evaluated with 60 significant digits (mpmath), from
# the textbook forms, as the reference where a double evaluation of them loses
# digits (origins at and near a pole, points centimetres from the origin).
# Reads lines "kind a invF lon0 lat0 k0 falseNorth falseEast lat lon" (angles in
# radians, as doubles written with 17 digits) and writes "north east" per line.
#   kind 3: conformal latitude, then the stereographic of the sphere (polar aspect
#           with true scale at the pole when the origin is within 1e-10 of it);
#   kind 4: Gauss's conformal sphere through the origin, then the stereographic.
# North is the projection's x (grows eastwards) plus the false northing.
import sys
from mpmath import mp, mpf, sin, cos, tan, atan, asin, sqrt, sinh, asinh, atanh, exp, pi, floor, nstr

mp.dps = 60


def isometric(phi, e):
    return asinh(tan(phi)) - e * atanh(e * sin(phi))


def gd(psi):
    return atan(sinh(psi))


def adjusted(lam):
    if abs(lam) <= mpf("3.14159265359"):
        return lam
    lam = lam + pi
    lam = lam - 2 * pi * floor(lam / (2 * pi))
    return lam - pi


def project(kind, a, inv_f, lon0, lat0, k0, phi, lon):
    b = a * (inv_f - 1) / inv_f
    es = (a * a - b * b) / (a * a)
    e = sqrt(es)
    lam = adjusted(lon - lon0)
    if kind == 4:
        c = sqrt(1 + es * cos(lat0) ** 4 / (1 - es))
        rc = sqrt(1 - es) / (1 - es * sin(lat0) ** 2)
        chi0 = asin(sin(lat0) / c)
        log_k = asinh(tan(chi0)) - c * isometric(lat0, e)
        chi = gd(log_k + c * isometric(phi, e))
        ls = c * lam
        k = 2 * rc * k0 / (1 + sin(chi0) * sin(chi) + cos(chi0) * cos(chi) * cos(ls))
        return k * cos(chi) * sin(ls), k * (cos(chi0) * sin(chi) - sin(chi0) * cos(chi) * cos(ls))
    if abs(abs(lat0) - pi / 2) < mpf("1e-10"):
        akm1 = 2 * k0 / sqrt((1 + e) ** (1 + e) * (1 - e) ** (1 - e))
        psi = isometric(phi, e)
        if lat0 > 0:
            rho = akm1 * exp(-psi)
            return rho * sin(lam), -rho * cos(lam)
        rho = akm1 * exp(psi)
        return rho * sin(lam), rho * cos(lam)
    x1 = gd(isometric(lat0, e)) if abs(lat0) > mpf("1e-10") else mpf(0)
    akm1 = 2 * k0 * cos(lat0) / sqrt(1 - es * sin(lat0) ** 2)
    x = gd(isometric(phi, e))
    den = cos(x1) * (1 + sin(x1) * sin(x) + cos(x1) * cos(x) * cos(lam))
    big_a = akm1 / den
    return big_a * cos(x) * sin(lam), big_a * (cos(x1) * sin(x) - sin(x1) * cos(x) * cos(lam))


for line in sys.stdin:
    f = line.split()
    if len(f) != 10:
        continue
    kind = int(f[0])
    a, inv_f, lon0, lat0, k0, fn, fe, phi, lon = (mpf(v) for v in f[1:])
    x, y = project(kind, a, inv_f, lon0, lat0, k0, phi, lon)
    print(nstr(a * x + fn, 25, min_fixed=-100, max_fixed=100), nstr(a * y + fe, 25, min_fixed=-100, max_fixed=100))
