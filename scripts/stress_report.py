#!/usr/bin/env python3
"""The report of a stress run: every test that failed even once, with its output.

    stress_report.py DIR RUNS SECONDS LOAD_THREADS

DIR holds run1.xml ... runN.xml, ctest's JUnit files. Prints the figures (runs,
tests, failures, time) and, for each test that failed, the runs it failed in
and its output from each; writes the same to DIR/report.txt. Exits 1 when a
test failed or a run left no results.
"""
import re
import sys
import xml.etree.ElementTree as ET
from pathlib import Path


def main() -> int:
    folder, runs, seconds, load = Path(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    failed = {}  # test name -> [(run, output)]
    tests, executed, missing = set(), 0, []
    # How ctest ended each failed test ("Failed", "Timeout", "Exception", ...), from the run's log.
    endings = {}
    for run in range(1, runs + 1):
        try:
            log = (folder / f"run{run}.log").read_text(errors="replace")
        except OSError:
            continue
        for name, how in re.findall(r"Test +#\d+: (\S+) \.*\s*\*+([A-Za-z]+)", log):
            endings[(name, run)] = how
    for run in range(1, runs + 1):
        path = folder / f"run{run}.xml"
        try:
            root = ET.parse(path).getroot()
        except (OSError, ET.ParseError):
            missing.append(run)
            continue
        for case in root.iter("testcase"):
            name = case.get("name", "?")
            status = case.get("status", "")
            if status in ("notrun", "disabled"):
                continue
            tests.add(name)
            executed += 1
            if status == "fail" or case.find("failure") is not None or case.find("error") is not None:
                out = case.find("system-out")
                failed.setdefault(name, []).append((run, (out.text or "") if out is not None else ""))
    lines = [
        f"stress: {runs} runs beside {load} busy threads, {seconds // 60} min {seconds % 60} s; "
        f"{len(tests)} tests, {executed} test runs; "
        f"{sum(len(v) for v in failed.values())} failures in {len(failed)} tests"
    ]
    if missing:
        lines.append(f"stress: no results from run(s) {', '.join(map(str, missing))} (see their logs in {folder})")
    for name in sorted(failed):
        lines.append("")
        lines.append(f"=== {name}: failed in run(s) {', '.join(str(r) for r, _ in failed[name])} of {runs}")
        for run, output in failed[name]:
            lines.append(f"--- run {run} ({endings.get((name, run), 'Failed')}):")
            lines.append(output.rstrip())
    report = "\n".join(lines) + "\n"
    (folder / "report.txt").write_text(report)
    # The figures last, where a reader of the terminal looks first.
    print("\n".join(lines[1:] + lines[:1]) if failed or missing else lines[0])
    return 1 if failed or missing else 0


if __name__ == "__main__":
    sys.exit(main())
