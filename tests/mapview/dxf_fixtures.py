#!/usr/bin/python3
"""Test drawings made with ezdxf, and ezdxf's own reading of a drawing.

  dxf_fixtures.py make NAME OUT     writes the drawing NAME to OUT
  dxf_fixtures.py summary FILE      prints what ezdxf reads from FILE:
      LAYER name colour             one line per layer table entry
      E type layer minN maxN minE maxE   one line per model-space entity this map draws,
                                    with the extent the map gives it (circles and arcs
                                    whole, text at its anchor, inserts at their point)
      INSERT north east             one line per model-space insert
      BLOCKENTITIES n               entities inside block definitions
"""
import math
import sys

import ezdxf


def make_all(out):
    d = ezdxf.new("R12")
    d.layers.new("Roads", dxfattribs={"color": 3})
    d.layers.new("Buildings", dxfattribs={"color": 1})
    d.layers.new("Off", dxfattribs={"color": -5})
    d.styles.new("Fixed", dxfattribs={"font": "txt", "height": 2.5})
    m = d.modelspace()
    base_n, base_e = 3000000.0, 500000.0  # a grid drawing far from the origin
    for i in range(5):
        m.add_line((base_e + i, base_n), (base_e + i + 10, base_n + 20), dxfattribs={"layer": "Roads"})
    m.add_circle((base_e + 30, base_n + 40), 5, dxfattribs={"layer": "Buildings"})
    m.add_arc((base_e - 10, base_n - 5), 2, 0, 90, dxfattribs={"layer": "Buildings"})
    m.add_point((base_e + 7, base_n + 8), dxfattribs={"color": 5})
    m.add_solid([(base_e, base_n), (base_e + 1, base_n), (base_e, base_n + 1), (base_e + 1, base_n + 1)],
                dxfattribs={"layer": "Buildings"})
    m.add_polyline2d([(base_e, base_n), (base_e + 10, base_n), (base_e + 10, base_n + 10)], close=True,
                     dxfattribs={"layer": "Roads"})
    for v in range(3):
        for h in range(3):
            m.add_text("T%d%d" % (v, h), dxfattribs={"insert": (base_e + 50 + 10 * h, base_n + 10 * v),
                                                     "align_point": (base_e + 50 + 10 * h, base_n + 10 * v),
                                                     "height": 1.5, "halign": h, "valign": v + 1})
    m.add_text("Fixed height", dxfattribs={"insert": (base_e + 5, base_n + 60), "style": "Fixed", "height": 0})
    m.add_text("Hidden", dxfattribs={"insert": (base_e + 5, base_n + 70), "layer": "Off"})
    m.add_text("中文标注", dxfattribs={"insert": (base_e + 5, base_n + 80), "height": 2})
    block = d.blocks.new("Tree")
    block.add_circle((0, 0), 1)
    block.add_line((0, -1), (0, 1))
    m.add_blockref("Tree", (base_e + 20, base_n + 25))
    m.add_blockref("Tree", (base_e + 22, base_n + 27))
    d.saveas(out, encoding="gbk")


def make_r2000(out):
    # A later version with entity kinds this map passes over, and an ellipse.
    d = ezdxf.new("R2000")
    m = d.modelspace()
    m.add_line((0, 0), (10, 10))
    m.add_lwpolyline([(0, 0), (5, 5), (10, 0)])
    m.add_mtext("paragraph")
    m.add_ellipse((100, 200), major_axis=(0, 30), ratio=0.5)
    m.add_circle((50, 50), 3)
    hatch = m.add_hatch(color=2)
    hatch.paths.add_polyline_path([(0, 0), (1, 0), (1, 1)], is_closed=True)
    b = d.blocks.new("Mark")
    b.add_lwpolyline([(0, 0), (1, 1)])
    b.add_line((0, 0), (2, 2))
    m.add_blockref("Mark", (5, 5))
    d.saveas(out)


def extent_of(e):
    t = e.dxftype()
    if t == "LINE":
        s, f = e.dxf.start, e.dxf.end
        return min(s.y, f.y), max(s.y, f.y), min(s.x, f.x), max(s.x, f.x)
    if t in ("CIRCLE", "ARC"):
        c, r = e.dxf.center, e.dxf.radius
        return c.y - r, c.y + r, c.x - r, c.x + r
    if t == "POINT":
        p = e.dxf.location
        return p.y, p.y, p.x, p.x
    if t == "INSERT" or t == "TEXT":
        p = e.dxf.insert
        return p.y, p.y, p.x, p.x
    if t == "SOLID":
        pts = [e.dxf.vtx0, e.dxf.vtx1, e.dxf.vtx2, e.dxf.vtx3]
        return min(p.y for p in pts), max(p.y for p in pts), min(p.x for p in pts), max(p.x for p in pts)
    if t == "POLYLINE":
        pts = [v.dxf.location for v in e.vertices]
        return min(p.y for p in pts), max(p.y for p in pts), min(p.x for p in pts), max(p.x for p in pts)
    if t == "ELLIPSE":
        c, m, ratio = e.dxf.center, e.dxf.major_axis, e.dxf.ratio
        a = math.hypot(m.x, m.y)
        b = a * ratio
        th = math.atan2(m.x, m.y)  # from north toward east
        dn = math.sqrt((a * math.cos(th)) ** 2 + (b * math.sin(th)) ** 2)
        de = math.sqrt((a * math.sin(th)) ** 2 + (b * math.cos(th)) ** 2)
        return c.y - dn, c.y + dn, c.x - de, c.x + de
    return None


def summary(path):
    d = ezdxf.readfile(path, encoding="gbk")
    hidden = set()
    for layer in d.layers:
        print("LAYER", layer.dxf.name, layer.dxf.color)
        if layer.dxf.color < 0:
            hidden.add(layer.dxf.name)
    for e in d.modelspace():
        if e.dxf.layer in hidden:
            continue
        ext = extent_of(e)
        if ext is None:
            continue
        print("E", e.dxftype(), e.dxf.layer, "%.6f %.6f %.6f %.6f" % ext)
        if e.dxftype() == "INSERT":
            print("INSERT %.6f %.6f" % (e.dxf.insert.y, e.dxf.insert.x))
    n = 0
    for b in d.blocks:
        if b.name.startswith("*"):
            continue
        n += sum(1 for e in b if extent_of(e) is not None or e.dxftype() == "DIMENSION")
    print("BLOCKENTITIES", n)


if __name__ == "__main__":
    if sys.argv[1] == "make":
        {"all": make_all, "r2000": make_r2000}[sys.argv[2]](sys.argv[3])
    else:
        summary(sys.argv[2])
