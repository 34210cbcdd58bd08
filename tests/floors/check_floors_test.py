#!/usr/bin/env python3
"""Builds small trees that break the floors in each way and checks that the floor check names each fault."""
import os
import subprocess
import sys
import tempfile

CHECK = sys.argv[1]

# (file, its includes, the words the check must print for it, or None when the file is fine)
CASES = [
    # An engine reaching up to a screen.
    ("datastore/Draw.cpp", ['"mapview/engine/Graph.h"'], "engines may not include screens"),
    # A screen reaching up to the application.
    ("receiver/pages/Page.cpp", ['"shell/live/LiveText.h"'], "screens may not include application"),
    # An engine reaching sideways into the window part of the foundation.
    ("receiver/link/Link.cpp", ['"shell/controls/Button.h"'], "engines hold no window code"),
    # The plain foundation pulling in windows.
    ("shell/helpers/Text.cpp", ['"platform/ui/Wnd.h"'], "engines stand on the helpers"),
    # The ground floor's own order.
    ("platform/base/File.cpp", ['"platform/core/Clock.h"'], "the ground floor's own order"),
    # The device library over anything of the program.
    ("devsvc/led/Led.cpp", ['"shell/helpers/Text.h"'], "the device library stands on the platform alone"),
    # A file naming its neighbour without the folder resolves beside it.
    ("gis/Map.cpp", ['"Layer.h"', "<vector>"], None),
    # Allowed: a screen on the engines and the window part of the foundation; the application on anything.
    ("receiver/pages/Sky.cpp", ['"receiver/Fix.h"', '"shell/controls/Button.h"'], None),
    ("shell/app/Frame.cpp", ['"receiver/pages/Page.h"', '"tools/Calc.h"'], None),
    # The device library's public headers are reachable like the platform's.
    ("shell/helpers/Id.cpp", ["<OrvelVantrik/SystemInformation.h>"], None),
]
HEADERS = ["mapview/engine/Graph.h", "shell/live/LiveText.h", "shell/controls/Button.h", "platform/ui/Wnd.h",
           "platform/core/Clock.h", "shell/helpers/Text.h", "gis/Layer.h", "receiver/Fix.h", "receiver/pages/Page.h",
           "tools/Calc.h", "devsvc/include/OrvelVantrik/SystemInformation.h"]


def run(root):
    done = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
    return done.returncode, done.stdout


def write(root, path, includes):
    full = os.path.join(root, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w") as f:
        f.writelines(f"#include {i}\n" for i in includes)


failures = []
with tempfile.TemporaryDirectory() as root:
    for header in HEADERS:
        write(root, header, [])
    code, out = run(root)
    if code != 0:
        failures.append(f"a tree of headers alone was refused:\n{out}")
    for path, includes, expected in CASES:
        write(root, path, includes)
    code, out = run(root)
    if code != 1:
        failures.append(f"exit {code} for a broken tree")
    for path, _, expected in CASES:
        lines = [l for l in out.splitlines() if l.startswith(path + ":")]
        if expected is None and lines:
            failures.append(f"{path} is fine but was refused: {lines}")
        if expected is not None and not any(expected in l for l in lines):
            failures.append(f"{path}: expected '{expected}', got {lines}")

for f in failures:
    print(f)
sys.exit(1 if failures else 0)
