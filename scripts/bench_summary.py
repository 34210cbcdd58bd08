#!/usr/bin/env python3
"""Writes summary.md for a folder of scripts/bench: one table of every row
measured, with our figure, the peer's figure from the same run, the ratio of
the two as the median of the rounds' ratios, the aim and whether the run meets
it, the load average while the row ran, and what to watch: a row with no peer,
and a row slower than in the run before (its own figure, or its ratio to the
peer where it has one). summary.json keeps the figures for the next run's
comparison.
    scripts/bench_summary.py build/bench-results/<time> [earlier results folder]
Without the earlier folder, the latest one beside it that has a summary.json
is the run before."""
import json
import math
import pathlib
import re
import sys

# What each benchmark measures, in a surveyor's words; a benchmark missing here
# is listed under its own name.
WHAT = {
    "BM_StartOnExistingProject": "start on an existing project (frame, rows, project, parameters)",
    "BM_SectionChange": "section change from the main menu (view switch, menu bar, repaint)",
    "BM_LoadPointFile/10000": "load a data file of 10,000 point features",
    "BM_LoadPointFile/100000": "load a data file of 100,000 point features",
    "BM_LoadPointFile/1000000": "load a data file of 1,000,000 point features",
    "BM_LoadLineFile/10000": "load a data file of 10,000 vertices (lines of 100)",
    "BM_LoadLineFile/100000": "load a data file of 100,000 vertices (lines of 100)",
    "BM_LoadLineFile/1000000": "load a data file of 1,000,000 vertices (lines of 100)",
    "BM_SaveLineFile/10000": "save a data file of 10,000 vertices",
    "BM_SaveLineFile/100000": "save a data file of 100,000 vertices",
    "BM_SaveLineFile/1000000": "save a data file of 1,000,000 vertices",
    "BM_AppendOnePoint/1000": "append one point to a file of 1,000 vertices",
    "BM_AppendOnePoint/100000": "append one point to a file of 100,000 vertices",
    "BM_OurPipeline": "WGS-84 to local grid (Helmert, Gauss-Kruger), 1,000,000 points in memory",
    "BM_OurWgs84ToGrid/0": "WGS-84 to grid, Gauss-Kruger (Krassovsky), the projection alone, 1,000,000 points",
    "BM_OurWgs84ToGrid/1": "WGS-84 to grid, UTM (WGS-84), the projection alone, 1,000,000 points",
    "BM_OurWgs84ToGrid/2": "WGS-84 to grid, transverse Mercator with an origin latitude (CGCS2000), 1,000,000 points",
    "BM_OurWgs84ToGrid/5": "WGS-84 to grid with seven parameters, the plane block and the height fit (Gauss-Kruger), 1,000,000 points",
    "BM_OurGridToWgs84/0": "grid to WGS-84, Gauss-Kruger (Krassovsky), 1,000,000 points in memory",
    "BM_OurGridToWgs84/1": "grid to WGS-84, UTM (WGS-84), 1,000,000 points in memory",
    "BM_OurGridToWgs84/2": "grid to WGS-84, transverse Mercator with an origin latitude (CGCS2000), 1,000,000 points",
    "BM_OurGridToWgs84/5": "grid to WGS-84 with seven parameters and the plane block (Gauss-Kruger), 1,000,000 points",
    "BM_OurStereoForward/3": "oblique stereographic (kind 3), geodetic to grid, 1,000,000 points",
    "BM_OurStereoForward/4": "double stereographic (kind 4), geodetic to grid, 1,000,000 points",
    "BM_OurStereoForward/6": "double stereographic (kind 4), origin 30 N 117 E, geodetic to grid, 1,000,000 points within 100 km",
    "BM_OurStereoInverse/3": "oblique stereographic (kind 3), grid to geodetic, 1,000,000 points",
    "BM_OurStereoInverse/4": "double stereographic (kind 4), grid to geodetic, 1,000,000 points",
    "BM_ReadShapefile/points_200k": "read a shapefile of 200,000 points",
    "BM_ReadShapefile/polygons_5M_vertices": "read a shapefile of 20,000 polygons (5 M vertices)",
    "BM_Redraw/200": "vector layers alone: redraw at 2 m per pixel",
    "BM_Redraw/4000": "vector layers alone: redraw of the whole 20 x 10 km block",
    "BM_DecodeJpeg": "decode a 4096 x 4096 JPEG",
    "BM_DecodePng": "decode a 4096 x 4096 PNG",
    "BM_DecodeTiff": "decode a 4096 x 4096 LZW TIFF",
    "BM_DecodeGif": "decode a 1024 x 1024 GIF",
    "BM_FixRoadOneReceiverSecond": "one receiver second through the fix road (grid, $NAV sentence)",
    "BM_CorrectionRoadCasterSecond": "one caster second (1 kB) through the correction road",
    "BM_Rtcm2DecodeStream": "decode an hour of RTCM 2 corrections (350 kB) in memory",
    "BM_DxfDrawWhole": "draw the whole DXF site (21 m per pixel)",
    "BM_DxfDrawSurveyZoom": "draw the DXF site at 2 m per pixel",
    "BM_MapRedraw/200": "map redraw at 2 m per pixel (shapefiles + 100,000-vertex data file)",
    "BM_MapRedraw/4200": "map redraw of the whole 20 x 10 km block",
    "BM_MapPanStep": "map pan step at 2 m per pixel",
    "BM_MapMemory/iterations:1": "memory the loaded map adds, drawn at both zooms, against the data's size on disk",
    "BM_TileDecodeOurs": "decode the 256 full-resolution raster tiles (16.8 megapixels)",
    "BM_RasterRedraw/25": "raster redraw at 0.25 m per pixel, the tiles in view decoded",
    "BM_RasterRedraw/100": "raster redraw at 1 m per pixel, the tiles in view decoded",
    "BM_RasterRedraw/150": "raster redraw at 1.5 m per pixel, the tiles in view decoded",
    "BM_RasterRedraw/300": "raster redraw at 3 m per pixel, the tiles in view decoded",
    "BM_RasterRedraw/600": "raster redraw at 6 m per pixel, the tiles in view decoded",
    "BM_RasterRedraw/900": "raster redraw at 9 m per pixel, the tiles in view decoded",
    "BM_RasterRedraw/2000": "raster redraw at 20 m per pixel, the tiles in view decoded",
    "BM_RasterPanStep": "raster pan step of 32 pixels at 1 m per pixel",
    "BM_RasterCrowdStep/64/256/192/iterations:3": "64 x 64 raster tiles of 256 x 192 in view, drawn in the map's steps",
    "BM_RasterCrowdStep/3/4096/4096/iterations:3": "3 x 3 raster tiles of 4096 x 4096 in view, drawn in the map's steps",
    "BM_GetFileAttributes/0": "file attributes, name as stored",
    "BM_GetFileAttributes/1": "file attributes, name in other letter case",
    "BM_GetFileAttributes/2": "file attributes, missing file",
    "BM_SafeWriteSettingsFile": "safe rewrite of a 4 kB settings file (fsync)",
    "BM_AppendPointRecord": "append one point record (fsync)",
    "BM_WideToMb/0": "wide to GBK, an ASCII point line",
    "BM_WideToMb/1": "wide to GBK, a point line with Chinese",
    "BM_MbToWide/0": "GBK to wide, an ASCII point line",
    "BM_MbToWide/1": "GBK to wide, a point line with Chinese",
    "BM_MbToWideLargeFile": "GBK to wide, 1 MB of point lines",
    "BM_FormatWSettingsLine": "format a settings line",
    "BM_FormatWPointRecord": "format a point record",
    "BM_ParseDouble": "parse a coordinate",
    "BM_CrossThreadSendMessage/real_time": "send a message to the UI thread from another thread (wall time)",
    "BM_SameThreadSendMessage": "send a message on the same thread",
    "BM_PostAndDispatch/1": "post and dispatch one message",
    "BM_PostAndDispatch/100": "post and dispatch 100 messages",
    "BM_MapFrame": "draw a map-like frame: 10,000 lines, 1,000 polygons, 1,000 strings",
    "BM_XorLines": "10,000 lines in XOR mode",
    "BM_FarLines": "1,000 lines reaching a billion pixels off screen",
    "BM_ListViewRepaint/100": "repaint a list of 100 rows after a scroll",
    "BM_ListViewRepaint/10000": "repaint a list of 10,000 rows after a scroll",
    "BM_OpenDialog": "open and paint a dialog of 41 controls",
    "BM_DecodeSimulatedCapture/iterations:3": "decode a 100 MB receiver capture in 4 kB reads",
    "BM_DecodeWrongBaudGarbage/iterations:3": "scan 100 MB of wrong-baud garbage",
    "BM_OneFixToSolutionRecord": "one position block to a filled solution record",
    "BM_OpenBrowserOnHundredThousandVertices/iterations:1": "open the record browser on 100,000 vertices",
    "BM_ScrollBrowserByAPage": "scroll the record browser one page and repaint",
    "BM_OpenFolderOfTenThousandFiles": "open a folder of 10,000 files in the file dialog",
    "BM_LoadParameterFile": "load the parameter set",
    "BM_LookupKeysInText": "look up three keys in the parameter text",
    "BM_SaveParameterFile": "save the parameter set",
    "BM_ReadLibrary/10000": "read a coordinate library of 10,000 points",
    "BM_ReadLibrary/100000": "read a coordinate library of 100,000 points",
    "BM_ReadLibrary/1000000": "read a coordinate library of 1,000,000 points",
    "BM_OpenLibraryOfHundredThousandPoints": "open the coordinate library dialog on 100,000 points",
    "BM_FilterLibraryByName": "one search keystroke in the coordinate library (narrow or widen)",
    "BM_NavigationEpoch": "one stakeout fix (arrow, direction line, track, guidance texts)",
}

# Benchmarks that are the peer of another in the same program: shown in its row.
IN_PROCESS_PEER = {
    "BM_ReadLibrary/10000": ("BM_GdalCsvRead/10000", "GDAL's CSV driver, same file"),
    "BM_ReadLibrary/100000": ("BM_GdalCsvRead/100000", "GDAL's CSV driver, same file"),
    "BM_ReadLibrary/1000000": ("BM_GdalCsvRead/1000000", "GDAL's CSV driver, same file"),
    "BM_LoadPointFile/10000": ("BM_LoadLineFile/10000", "the same vertices as lines of 100"),
    "BM_LoadPointFile/100000": ("BM_LoadLineFile/100000", "the same vertices as lines of 100"),
    "BM_LoadPointFile/1000000": ("BM_LoadLineFile/1000000", "the same vertices as lines of 100"),
    "BM_OurPipeline": ("BM_ProjPipeline", "PROJ proj_trans_generic"),
    **{f"BM_Our{what}/{arg}": (f"BM_Proj{what}/{arg}", "PROJ proj_trans_generic")
       for what, args in (("Wgs84ToGrid", (0, 1, 2, 5)), ("GridToWgs84", (0, 1, 2, 5)), ("StereoForward", (3, 4, 6)), ("StereoInverse", (3, 4)))
       for arg in args},
    "BM_TileDecodeOurs": ("BM_TileDecodeBareLibjpeg", "bare libjpeg-turbo"),
    "BM_DecodeJpeg": ("BM_BareLibjpeg", "bare libjpeg-turbo"),
    "BM_DecodePng": ("BM_BareLibpng", "bare libpng"),
}
PEER_ROWS = {peer for peer, _ in IN_PROCESS_PEER.values()}

def fmt_ms(ms):
    if ms is None or math.isnan(ms):
        return "?"
    for unit, scale in (("s", 1000), ("ms", 1), ("µs", 1e-3), ("ns", 1e-6)):
        if ms >= scale or unit == "ns":
            v = ms / scale
            return f"{v:.3g} {unit}" if v < 1000 else f"{v:.0f} {unit}"


# The aims: (text, test of our row given its peer's row and the program's rows).
# A row with a peer carries "ratio", the median of the rounds' ratios of our
# time to the peer's.
def under(ms):
    return (f"under {fmt_ms(ms)}", lambda row, peer, rows: row["real_ms"] < ms)


def at_most(ratio, whose):
    return (f"at most {ratio:g} times {whose} time",
            lambda row, peer, rows: row.get("ratio") is not None and row["ratio"] <= ratio)


AIMS = {
    "BM_MapRedraw/200": under(16),
    "BM_MapRedraw/4200": under(50),
    "BM_MapPanStep": under(16),
    "BM_MapMemory/iterations:1": ("at most 1.5 times the data",
                                  lambda row, peer, rows: row["counters"].get("ratio", 99) <= 1.5),
    "BM_RasterPanStep": under(16),
    # The longest step is the longest the window waits; what one redraw holds stays small.
    "BM_RasterCrowdStep/64/256/192/iterations:3": ("longest step under 100 ms, at most 128 MB held",
        lambda row, peer, rows: row["counters"].get("longest step ms", 1e9) < 100 and
        row["counters"].get("most held MB", 1e9) <= 128),
    "BM_RasterCrowdStep/3/4096/4096/iterations:3": ("longest step under 100 ms, at most 128 MB held",
        lambda row, peer, rows: row["counters"].get("longest step ms", 1e9) < 100 and
        row["counters"].get("most held MB", 1e9) <= 128),
    "BM_TileDecodeOurs": at_most(1.10, "libjpeg-turbo's"),
    "BM_DecodeJpeg": at_most(1.05, "libjpeg-turbo's"),
    "BM_OpenLibraryOfHundredThousandPoints": under(1000),
    "BM_FilterLibraryByName": under(100),
    "BM_OpenBrowserOnHundredThousandVertices/iterations:1": under(1000),
    "BM_ScrollBrowserByAPage": under(16),
    "BM_OpenFolderOfTenThousandFiles": under(500),
    "BM_MapFrame": under(16),
    "BM_OurPipeline": ("no allocation, at most 0.4 times PROJ's time",
                       lambda row, peer, rows: row["counters"].get("allocations") == 0 and
                       row.get("ratio") is not None and row["ratio"] <= 0.4),
    # Appending must not grow with the file; twice the small file's time allows for the disk's noise.
    "BM_AppendOnePoint/100000": ("no slower than at 1,000 vertices (within 2 times)",
                                 lambda row, peer, rows: "BM_AppendOnePoint/1000" in rows and
                                 row["real_ms"] <= 2 * rows["BM_AppendOnePoint/1000"]["real_ms"]),
}


def linear(family):
    """Per vertex at 1,000,000 within 1.5 times the per-vertex time at 10,000."""
    def test(row, peer, rows):
        small = rows.get(f"{family}/10000")
        return small is not None and row["real_ms"] / 1e6 <= 1.5 * small["real_ms"] / 1e4
    return ("linear from 10,000 (per vertex within 1.5 times)", test)


for run, (peer_run, _) in IN_PROCESS_PEER.items():
    if peer_run.startswith("BM_Proj") and run != "BM_OurPipeline":
        AIMS[run] = at_most(0.4, "PROJ's")
for n in (10000, 100000, 1000000):
    AIMS[f"BM_ReadLibrary/{n}"] = at_most(1, "GDAL's")
AIMS["BM_LoadPointFile/100000"] = under(200)
AIMS["BM_LoadPointFile/1000000"] = under(2000)
AIMS["BM_LoadLineFile/1000000"] = linear("BM_LoadLineFile")
AIMS["BM_SaveLineFile/1000000"] = linear("BM_SaveLineFile")
for zoom in (25, 100, 150, 300, 600, 900, 2000):
    AIMS[f"BM_RasterRedraw/{zoom}"] = under(16)

# Programs in the order of the table: the map and what a person waits for first.
ORDER = ["map_bench", "raster_bench", "dxf_bench", "gis_bench", "image_decode_bench", "corlib_bench",
         "record_browser_bench", "filedlg_bench", "app_bench", "app_start_bench", "nav_bench", "geodesy_bench", "receiver_bench",
         "live_bench", "datastore_bench", "shell_bench", "platform_gdi_bench", "platform_ui_bench",
         "platform_core_bench", "platform_base_bench"]


def fmt_kb(kb):
    return f"{kb / 1024:.0f} MB"


TO_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1000.0}


def read_json(path):
    """run name -> row of one Google Benchmark output (times in ms, its counters, the
    time of every repetition), and the 1-minute load average as the program started."""
    try:
        data = json.loads(path.read_text())
    except (ValueError, OSError):  # a program that died before it finished its output
        return {}, None
    load = (data.get("context", {}).get("load_avg") or [None])[0]
    rows, runs = {}, {}
    for b in data.get("benchmarks", []):
        kind = b.get("run_type")
        if kind == "aggregate" and b.get("aggregate_name") != "median":
            continue
        name = b["run_name"]
        scale = TO_MS[b.get("time_unit", "ns")]
        if kind == "iteration":
            runs.setdefault(name, []).append((b["real_time"] * scale, b["cpu_time"] * scale))
            if name in rows:
                continue  # the median row wins; without it, the first run
        counters = {k: v for k, v in b.items() if k not in (
            "name", "family_index", "per_family_instance_index", "run_name", "run_type", "repetitions",
            "repetition_index", "threads", "aggregate_name", "aggregate_unit", "iterations", "real_time",
            "cpu_time", "time_unit", "error_occurred", "error_message")}
        rows[name] = {"real_ms": b["real_time"] * scale, "cpu_ms": b["cpu_time"] * scale, "counters": counters,
                      "error": b.get("error_message") if b.get("error_occurred") else None}
    for name, times in runs.items():
        if name in rows:
            rows[name]["rounds"] = [t[0] for t in times]
            rows[name]["cpu_rounds"] = [t[1] for t in times]
    return rows, load


def round_files(folder, name):
    """The rounds' JSON files of a program in round order (NAME.r1.json ...)."""
    files = list((folder / "json").glob(f"{name}.r*.json"))
    numbered = [(int(m.group(1)), f) for f in files if (m := re.search(r"\.r(\d+)\.json$", f.name))]
    return [f for _, f in sorted(numbered)]


def read_program(folder, name):
    """run name -> row: the median of the rounds (each a fresh process), with every
    round's time in "rounds" (None where a round lacks the row) and the rounds'
    load averages in "loads". A folder of an older run holds one file of repetitions:
    they stand for the rounds."""
    files = round_files(folder, name)
    if not files:
        rows, load = read_json(folder / "json" / f"{name}.json")
        for row in rows.values():
            row.setdefault("rounds", [row["real_ms"]])
            row.setdefault("cpu_rounds", [row["cpu_ms"]])
            row["loads"] = [load] if load is not None else []
            row["slowest_ms"] = max(row["rounds"])
        return rows
    per_round = [read_json(f) for f in files]
    loads = [load for _, load in per_round if load is not None]
    out = {}
    for rows, _ in per_round:
        for run in rows:
            if run in out:
                continue
            present = [r[run] for r, _ in per_round if run in r]
            times = [r[run]["real_ms"] if run in r else None for r, _ in per_round]
            cpu_times = [r[run]["cpu_ms"] if run in r else None for r, _ in per_round]
            paired = [r[run]["counters"].get("paired_ratio") if run in r else None for r, _ in per_round]
            mid = median([p["real_ms"] for p in present])
            closest = min(present, key=lambda p: abs(p["real_ms"] - mid))
            out[run] = {"real_ms": mid, "cpu_ms": median([p["cpu_ms"] for p in present]),
                        "counters": closest["counters"],
                        "error": next((p["error"] for p in present if p["error"]), None),
                        "rounds": times, "cpu_rounds": cpu_times, "paired_rounds": paired, "loads": loads,
                        "slowest_ms": max(p["real_ms"] for p in present)}
    return out


def round_ratios(row, peer):
    """Our CPU time over the peer's, round by round, where both have the round. The
    two run one after the other in one process, each on one thread: their CPU time
    is the work each did, where a machine with more running than cores adds the
    waits of other programs to the wall time, and more to one side than the other.
    A pair that takes turns in slices within the round (the geodesy benchmark) gives
    the ratio of its two sides' slices as the peer row's "paired_ratio": that one,
    measured over the same moments, is the round's ratio."""
    paired = peer.get("paired_rounds") or []
    if paired and all(paired):
        return list(paired)
    return [o / p for o, p in zip(row.get("cpu_rounds", []), peer.get("cpu_rounds", [])) if o and p]


def fmt_ratio(ratios):
    if not ratios:
        return "—"
    text = f"{median(ratios):.2f}"
    if len(ratios) > 1:
        text += f" ({min(ratios):.2f}-{max(ratios):.2f}, {len(ratios)} rounds)"
    return text


def fmt_load(loads):
    loads = [x for x in loads if x is not None]
    if not loads:
        return "?"
    return f"{min(loads):.1f}" if max(loads) - min(loads) < 0.05 else f"{min(loads):.1f}-{max(loads):.1f}"


def describe(row):
    """Our figure: wall time, the CPU time when load made them part, the telling counters."""
    c = row["counters"]
    if "ratio" in c and "resident_MB" in c:  # a memory benchmark: its time is the loading's
        heap = f" (the allocator's {c['heap_MB']:.0f} MB)" if "heap_MB" in c else ""
        return f"{c['resident_MB']:.0f} MB{heap}, {c['ratio']:.2f} times the data's {c.get('data_MB', 0):.0f} MB"
    text = fmt_ms(row["real_ms"])
    if row["cpu_ms"] > 0 and abs(row["real_ms"] - row["cpu_ms"]) > 0.15 * row["real_ms"]:
        text += f" (CPU {fmt_ms(row['cpu_ms'])})"
    if row.get("slowest_ms", 0) > 1.3 * row["real_ms"]:
        text += f", slowest run {fmt_ms(row['slowest_ms'])}"
    extra = []
    if "MP/s" in c:
        extra.append(f"{c['MP/s']:.0f} MP/s")
    if "ns_per_point" in c:
        extra.append(f"{c['ns_per_point'] * 1e9:.0f} ns a point")
    if "bytes_per_second" in c:
        extra.append(f"{c['bytes_per_second'] / 1e6:.0f} MB/s")
    if "largest_difference_m" in c:
        extra.append(f"answers at most {c['largest_difference_m'] * 1e6:.3g} µm from ours")
    if "allocations" in c and not math.isnan(c["allocations"]):
        extra.append(f"{c['allocations']:.0f} allocations")
    if "allocs_per_frame" in c:
        extra.append(f"{c['allocs_per_frame']:.0f} allocations a frame")
    if "tiles decoded per step" in c:
        extra.append(f"{c['tiles decoded per step']:.2f} tiles decoded a step")
    elif "tiles decoded" in c and c["tiles decoded"]:
        extra.append(f"{c['tiles decoded']:.0f} tiles decoded")
    if row["error"]:
        extra.append(f"error: {row['error']}")
    return text + (f", {', '.join(extra)}" if extra else "")


def read_log(path):
    """A log's text, or "" when the run left none."""
    return path.read_text(errors="replace") if path.exists() else ""


def median(values):
    v = sorted(values)
    n = len(v)
    return v[n // 2] if n % 2 else (v[n // 2 - 1] + v[n // 2]) / 2


def median_of(runs):
    """Median wall and CPU time of the rounds and the largest peak, as text, with the wall median."""
    wall = median([r[0] for r in runs])
    cpu = median([r[1] for r in runs])
    peaks = [r[2] for r in runs if r[2] is not None]
    text = f"{fmt_ms(wall * 1000)} wall, {fmt_ms(cpu * 1000)} CPU"
    if peaks:
        text += f", peak {fmt_kb(max(peaks))}"
    return text, wall


def file_sizes(text):
    """name -> bytes from the "N bytes in name" lines of a log."""
    return {name: int(n) for n, name in re.findall(r"^(\d+) bytes in (\S+)$", text, flags=re.M)}


def datastore_rows(logs):
    """The data files' rows without a peer (solo_rounds in the datastore script), with their own aims."""
    path = logs / "datastore_vs_ogr2ogr.log"
    rounds = pair_rounds_of(path)
    sizes = file_sizes(read_log(path))
    out = []

    def runs(row):
        return [(r[0], r[1], r[2]) for r in rounds.get(row, {}).get("ours", {}).values()]

    def loads(row):
        values = [r[3] for r in rounds.get(row, {}).get("ours", {}).values()]
        return f", load {min(values):g}-{max(values):g}" if values else ""

    for row, what, limit in (
            ("cold_load_lines_100k", "open a data file of 100,000 vertices (lines) in a fresh process", 0.25),
            ("cold_load_points_100k", "open a data file of 100,000 point features in a fresh process", None)):
        if runs(row):
            ours, wall = median_of(runs(row))
            out.append((f"{what}, median of {len(runs(row))}", ours + loads(row), "—",
                        "under 250 ms" if limit else "—", ("yes" if wall <= limit else "**no**") if limit else ""))
    for row, what, file, most in (
            ("load_1M_points", "peak memory opening a data file of 1,000,000 points", "points1M.sog", 2.0),
            ("load_1M_lines", "peak memory opening a data file of 1,000,000 vertices in lines", "lines1M.sog", 2.5),
            ("save_1M_lines", "peak memory opening and saving a data file of 1,000,000 vertices in lines",
             "lines1M.sog", 2.5)):
        peaks = [r[2] for r in runs(row) if r[2] is not None]
        size = sizes.get(file)
        if peaks and size:
            peak = max(peaks) * 1024
            ours, _ = median_of(runs(row))
            out.append((f"{what}, largest of {len(peaks)}", f"{ours}; {peak / size:.2f} times the file's "
                        f"{size / 1e6:.0f} MB{loads(row)}", "—",
                        f"at most {most:g} times the file", "yes" if peak <= most * size else "**no**"))
    return out


def corlib_rows(logs):
    """The memory aim of the coordinate library read as a program: its peak against the file."""
    path = logs / "corlib_vs_gdal.log"
    sides = pair_rounds_of(path).get("corlib_read_1000000", {})
    size = file_sizes(read_log(path)).get("lib1000000")
    ours, peer = sides.get("ours", {}), sides.get("peer", {})
    if not ours or not size:
        return []
    ratio = max(r[2] for r in ours.values()) * 1024 / size
    return [("peak memory reading the coordinate library of 1,000,000 points as a program, "
             f"largest of {len(ours)} rounds",
             f"{fmt_kb(max(r[2] for r in ours.values()))}; {ratio:.2f} times the file's {size / 1e6:.0f} MB",
             f"GDAL ogr2ogr -f Memory: {fmt_kb(max(r[2] for r in peer.values()))}" if peer else "—",
             "peak at most 3 times the file", "yes" if ratio <= 3 else "**no**")]


START_ROUND = re.compile(r"^start-round: (\d+) (\S+): window ([\d.]+) s, map painted ([\d.]+) s, "
                         r"longest unanswered ([\d.]+) s")
LOAD_ROUND = re.compile(r"^load-round: (\d+): ([\d.]+) s")
FLOOD_ROUND = re.compile(r"^flood-round: (\S+): .*longest unanswered ([\d.]+) s over .* exit ([\d.]+) s")


def start_rows(logs):
    """The program's start (bench/app/compare_start.sh): the window and the painted map on an
    empty project and on 100,000 points, against a fresh process's read of the points."""
    text = read_log(logs / "app_start_bench.log")
    starts = {}
    for m in filter(None, map(START_ROUND.match, text.splitlines())):
        starts.setdefault(m.group(2), {})[int(m.group(1))] = tuple(float(m.group(i)) for i in (3, 4, 5))
    loads = {int(m.group(1)): float(m.group(2)) for m in filter(None, map(LOAD_ROUND.match, text.splitlines()))}
    empty, points, line = starts.get("empty", {}), starts.get("points100k", {}), starts.get("oneline300M", {})
    out = []
    for name, runs in (("an empty project", empty), ("a project of 100,000 points", points)):
        if runs:
            window = median([r[0] for r in runs.values()])
            out.append((f"window shown, start on {name}, median of {len(runs)} fresh processes",
                        fmt_ms(window * 1000), "—", "at most 150 ms", "yes" if window <= 0.15 else "**no**"))
    if empty and points and loads:
        bound = median([r[1] for r in empty.values()]) + 1.2 * median(list(loads.values()))
        painted = median([r[1] for r in points.values()])
        out.append((f"map painted, start on a project of 100,000 points, median of {len(points)} fresh processes",
                    fmt_ms(painted * 1000),
                    f"the empty start's map {fmt_ms(median([r[1] for r in empty.values()]) * 1000)}, "
                    f"a fresh read of the points {fmt_ms(median(list(loads.values())) * 1000)}",
                    "within the empty start + 1.2 times the fresh read", "yes" if painted <= bound else "**no**"))
        out.append(("longest the shown window did not answer, start on 100,000 points, largest of the rounds",
                    fmt_ms(max(r[2] for r in points.values()) * 1000), "—", "—", ""))
    if line:
        w, p, u = line[min(line)]
        out.append(("start on a data file of one 300 MB line: window shown, map painted, longest unanswered",
                    f"{fmt_ms(w * 1000)}, {fmt_ms(p * 1000)}, {fmt_ms(u * 1000)}", "—", "—", ""))
    for m in filter(None, map(FLOOD_ROUND.match, text.splitlines())):
        unanswered, exit = float(m.group(2)), float(m.group(3))
        out.append((f"a caster flooding at full speed, module port {m.group(1)}: longest the window did not "
                    "answer over 10 s, then Exit to the program's end", f"{fmt_ms(unanswered * 1000)}, {fmt_ms(exit * 1000)}",
                    "—", "under 100 ms, exit within 1 s",
                    "yes" if unanswered < 0.1 and exit <= 1.0 else "**no**"))
    return out


def process_rows(logs, section):
    """The side-by-side rows of process against process, from the scripts' logs."""
    rows_out = []
    if section == "app_start_bench":
        rows_out += start_rows(logs)
    if section == "corlib_bench":
        rows_out += corlib_rows(logs)
    if section == "datastore_bench":
        rows_out += datastore_rows(logs)
    return rows_out


IMAGE_PEER_OF = {"BM_DecodeJpeg": "djpeg -dct int", "BM_DecodePng": "pngtopnm", "BM_DecodeTiff": "tifftopnm",
                 "BM_DecodeGif": "giftopnm"}
# The image script's pairs of programs: row -> (peer, pixels of its picture).
IMAGE_PROGRAM_ROWS = {"jpeg_program": ("djpeg -dct int", 4096 * 4096), "png_program": ("pngtopnm", 4096 * 4096),
                      "tiff_program": ("tifftopnm", 4096 * 4096), "gif_program": ("giftopnm", 1024 * 1024)}


def image_peers(logs):
    """peer -> its program's median time and megapixels a second, from the image script's pairs."""
    out = {}
    pairs = pair_rounds_of(logs / "image_decode_bench.log")
    for row, (name, pixels) in IMAGE_PROGRAM_ROWS.items():
        peer = pairs.get(row, {}).get("peer")
        if peer:
            wall = median([r[0] for r in peer.values()])
            out[name] = f"{name} (program, median of {len(peer)}): {fmt_ms(wall * 1000)}, {pixels / wall / 1e6:.0f} MP/s"
    return out


def facts(folder):
    out = {}
    path = folder / "facts.txt"
    for line in path.read_text().splitlines() if path.exists() else []:
        key, _, value = line.partition(": ")
        out.setdefault(key, value)
        if key == "load after":
            out["load after"] = value  # the last one
    return out


RAN = re.compile(r"^ran (\S+) in \d+ s, load after: ([\d.]+)")


def loads_after(folder):
    """run name -> the 1-minute load average as it ended, from facts.txt."""
    path = folder / "facts.txt"
    text = path.read_text() if path.exists() else ""
    return {m.group(1): float(m.group(2)) for m in map(RAN.match, text.splitlines()) if m}


PAIR_ROW = re.compile(r"^pair-row: (\S+) \| (.*?) \| (.*?) \|\s*(\S*)\s*$")
PAIR_ROUND = re.compile(r"^pair-round: (\S+) (\d+) (ours|peer): ([\d.]+) s wall, ([\d.]+) s user, "
                        r"([\d.]+) s system, peak (\d+) KB, load ([\d.]+)")


def section_of_log(stem, programs):
    """The program a script's log belongs under: its own name, or X_bench for X_vs_peer."""
    return stem if stem in programs else stem.split("_vs_")[0] + "_bench"


def pair_rounds_of(path):
    """row -> side -> round -> (wall s, CPU s, peak KB, load) from a log's pair-round lines."""
    rounds = {}
    for m in map(PAIR_ROUND.match, read_log(path).splitlines()):
        if m:
            rounds.setdefault(m.group(1), {}).setdefault(m.group(3), {})[int(m.group(2))] = (
                float(m.group(4)), float(m.group(5)) + float(m.group(6)), int(m.group(7)), float(m.group(8)))
    return rounds


def side_text(rounds):
    walls = [r[0] for r in rounds.values()]
    text = f"{fmt_ms(median(walls) * 1000)} wall, {fmt_ms(median([r[1] for r in rounds.values()]) * 1000)} CPU"
    peaks = [r[2] for r in rounds.values()]
    return text + (f", peak {fmt_kb(max(peaks))}" if peaks else "")


def verdict_of(ok, every):
    if ok is None:
        return ""
    if not ok:
        return "**no**"
    return "yes" if every else "yes, not in every round"


def pair_entries(logs, programs):
    """section -> table entries from the pair-row and pair-round lines of every log
    (scripts/bench_pairs.sh): whole programs, ours beside the peer, in rounds."""
    out = {}
    for path in sorted(logs.glob("*.log")):
        declared = {}
        for m in filter(None, map(PAIR_ROW.match, read_log(path).splitlines())):
            declared.setdefault(m.group(1), m.groups()[1:])
        rounds = pair_rounds_of(path)
        section = section_of_log(path.stem, programs)
        for row_id, (what, peer_label, aim) in declared.items():
            sides = rounds.get(row_id, {})
            ours, peer = sides.get("ours", {}), sides.get("peer", {})
            if not ours:
                # Declared but never timed (a side failed): shown, so that it is not lost.
                out.setdefault(section, []).append(
                    {"key": f"{section}/{row_id}", "what": what, "ours": "no timed round (see the log)",
                     "peer": peer_label, "ratios": [], "aim": f"at most {float(aim):g} times the peer's time" if aim
                     else "—", "verdict": "**no**" if aim else "", "has_peer": True, "loads": [], "ms": None})
                continue
            ratios = [ours[k][0] / peer[k][0] for k in sorted(ours) if k in peer and peer[k][0] > 0]
            entry = {"key": f"{section}/{row_id}", "what": f"{what}, median of {len(ours)} fresh processes",
                     "ours": side_text(ours), "peer": f"{peer_label}: {side_text(peer)}" if peer else "—",
                     "ratios": ratios, "aim": "—", "verdict": "", "has_peer": bool(peer),
                     "loads": [r[3] for r in list(ours.values()) + list(peer.values())],
                     "ms": median([r[0] for r in ours.values()]) * 1000}
            if aim:
                limit = float(aim)
                entry["aim"] = f"at most {limit:g} times the peer's time"
                ok = bool(ratios) and median(ratios) <= limit
                entry["verdict"] = verdict_of(ok, bool(ratios) and max(ratios) <= limit)
            out.setdefault(section, []).append(entry)
    return out


def benchmark_entries(name, rows, images):
    """Table entries of one Google Benchmark program's rows."""
    out = []
    for run, row in rows.items():
        if run in PEER_ROWS:
            continue
        peer_row, peer = None, "—"
        if run in IN_PROCESS_PEER:
            peer_name, label = IN_PROCESS_PEER[run]
            peer_row = rows.get(peer_name)
            if peer_row:
                peer = f"{label}: {describe(peer_row)}"
        ratios = round_ratios(row, peer_row) if peer_row else []
        if ratios:
            row["ratio"] = median(ratios)
        if run in IMAGE_PEER_OF and IMAGE_PEER_OF[run] in images:
            peer = images[IMAGE_PEER_OF[run]] if peer == "—" else f"{peer}; {images[IMAGE_PEER_OF[run]]}"
        aim, verdict = "—", ""
        if run in AIMS:
            aim, test = AIMS[run]
            ok = not row["error"] and test(row, peer_row, rows)
            worst = dict(row, real_ms=row.get("slowest_ms", row["real_ms"]),
                         ratio=max(ratios) if ratios else row.get("ratio"))
            verdict = verdict_of(ok, not ok or test(worst, peer_row, rows))
        loads = list(row.get("loads", []))
        if peer_row:
            loads += peer_row.get("loads", [])
        out.append({"key": f"{name}/{run}", "what": WHAT.get(run, run), "ours": describe(row), "peer": peer,
                    "ratios": ratios, "aim": aim, "verdict": verdict, "has_peer": peer_row is not None or peer != "—",
                    "loads": loads, "ms": row["real_ms"]})
    return out


def previous_run(folder, given):
    """The earlier run's figures: the folder given, else the latest beside this one with a summary.json."""
    if given:
        path = pathlib.Path(given) / "summary.json"
    else:
        earlier = [p for p in folder.parent.iterdir() if p.is_dir() and p.name < folder.name and
                   (p / "summary.json").exists()] if folder.parent.is_dir() else []
        if not earlier:
            return None, {}
        path = max(earlier) / "summary.json"
    try:
        return path.parent.name, json.loads(path.read_text())
    except (ValueError, OSError):
        return None, {}


# A row is watched as slower than the run before when its ratio to the peer grew
# by more than this share (rows with a peer), or its own time did (rows without).
SLOWER_RATIO = 1.15
SLOWER_TIME = 1.25


def watch(entry, before, before_name):
    notes = []
    if not entry["has_peer"]:
        notes.append("no peer")
    old = before.get(entry["key"])
    if old:
        ratio = median(entry["ratios"]) if entry["ratios"] else None
        load = f" (load {old.get('load', '?')} then {fmt_load(entry['loads'])})"
        if ratio is not None and old.get("ratio"):
            if ratio > SLOWER_RATIO * old["ratio"] and ratio - old["ratio"] > 0.02:
                notes.append(f"**slower** than {before_name}: {old['ratio']:.2f} then {ratio:.2f} of the peer{load}")
        elif old.get("ms") and entry["ms"] and entry["ms"] > SLOWER_TIME * old["ms"]:
            notes.append(f"**slower** than {before_name}: {fmt_ms(old['ms'])} then {fmt_ms(entry['ms'])}{load}")
    return "; ".join(notes)


def main(folder, earlier=None):
    folder = pathlib.Path(folder)
    if not folder.is_dir():
        sys.exit(f"bench_summary: {folder} is not a results folder of scripts/bench")
    logs = folder / "logs"
    stems = {re.sub(r"(\.r\d+)?\.json$", "", p.name) for p in (folder / "json").glob("*.json")}
    programs = {name: read_program(folder, name) for name in sorted(stems)}
    pairs = pair_entries(logs, programs)
    ran = loads_after(folder)
    # Programs whose figures are only in logs still get their process rows.
    names = sorted(set(programs) | set(pairs) | {"gis_bench", "dxf_bench", "geodesy_bench", "map_bench",
                                                 "raster_bench", "live_bench", "datastore_bench",
                                                 "image_decode_bench", "corlib_bench", "app_start_bench"},
                   key=lambda n: (ORDER.index(n) if n in ORDER else len(ORDER), n))
    images = image_peers(logs)
    before_name, before = previous_run(folder, earlier)
    table, met, missed, slower, no_peer, kept = [], 0, [], [], 0, {}
    for name in names:
        entries = benchmark_entries(name, programs.get(name, {}), images) + pairs.get(name, [])
        for what, ours, peer, aim, verdict in process_rows(logs, name):
            load = [ran[n] for n in ran if section_of_log(n, programs) == name]
            entries.append({"key": f"{name}/{what}", "what": what, "ours": ours, "peer": peer, "ratios": [],
                            "aim": aim or "—", "verdict": verdict, "has_peer": peer != "—", "loads": load,
                            "ms": None})
        if not entries:
            continue
        table.append((f"**{name}**", "", "", "", "", "", "", ""))
        for e in entries:
            if e["verdict"].startswith("yes"):
                met += 1
            elif e["verdict"]:
                missed.append(e["what"])
            note = watch(e, before, before_name)
            no_peer += not e["has_peer"]
            if "slower" in note:
                slower.append(e["what"])
            kept[e["key"]] = {"what": e["what"], "ms": e["ms"],
                              "ratio": median(e["ratios"]) if e["ratios"] else None, "load": fmt_load(e["loads"])}
            table.append((e["what"], e["ours"], e["peer"], fmt_ratio(e["ratios"]), e["aim"], e["verdict"],
                          fmt_load(e["loads"]), note))

    f = facts(folder)
    lines = [
        "# Benchmarks and peers, one run",
        "",
        f"- when: {f.get('when', '?')}; commit {f.get('commit', '?')}",
        f"- machine: {f.get('cpu', '?')}, {f.get('cores', '?')} cores, {f.get('memory', '?')}; "
        f"{f.get('compiler', '?')}, {f.get('build type', '?')}",
        f"- load average before: {f.get('load before', '?')}; after: {f.get('load after', '?')}",
        f"- {f.get('rounds', f.get('repetitions', '?'))} rounds, each a fresh process; times are wall times, "
        "the median of the rounds (CPU time added where the two differ by more than 15%, the slowest round "
        "where it is over 1.3 times the median); the ratio to the peer is the median of the rounds' ratios "
        "(of CPU time for a peer in the same program, of wall time for whole programs), its range beside it; aims are judged on the medians; the load is the 1-minute load average as "
        "each round started",
        f"- aims met: {met} of {met + len(missed)}" + (f"; not met: {'; '.join(missed)}" if missed else ""),
        f"- rows: {len(kept)}, {no_peer} of them with no peer; slower than the run before"
        + (f" ({before_name})" if before_name else " (none to compare with)") + f": {len(slower)}"
        + (f" ({'; '.join(slower)})" if slower else ""),
        "",
        "| what | ours | peer, same run | ours / peer | aim | met | load | watch |",
        "|---|---|---|---|---|---|---|---|",
    ]
    lines += [f"| {' | '.join(cells)} |" for cells in table]
    (folder / "summary.md").write_text("\n".join(lines) + "\n")
    (folder / "summary.json").write_text(json.dumps(kept, indent=1) + "\n")
    print("\n".join(lines))


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    main(*sys.argv[1:])
