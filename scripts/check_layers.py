#!/usr/bin/env python3
"""Fails when a file of the engine or of the desktop program includes a header it must not.

The engine's layers, lowest first; a file may include headers of its own layer and of the layers
below. The desktop program's floors work the same way, and the windows of one feature include no
other feature: a dialog two features open lives in a floor below them both.
Run by the build before the engine's libraries are compiled, so an upward include fails it."""
import pathlib
import re
import sys

LAYERS = [
    ("text", ["text"]),
    ("io", ["io"]),
    ("crypto", ["crypto"]),
    ("host", ["host", "log"]),
    ("config", ["config"]),
    ("container", ["container"]),
    ("jobs", ["jobs", "select"]),
    ("net", ["net"]),
    ("app", ["app"]),
]

# The desktop program's floors, lowest first. The folders of the feature floor are apart.
FLOORS = [
    ("base", ["base"]),
    ("widgets", ["widgets"]),
    ("feature", ["wizard", "settings", "ui", "net", "info"]),
    ("app", ["app"]),
]
FEATURES = "feature"


def rank_of(levels, folder):
    for rank, (_, folders) in enumerate(levels):
        if folder in folders:
            return rank
    return None


def line_of(text, offset):
    return text.count("\n", 0, offset) + 1


def check_engine(root, problems):
    core = root / "src" / "core"
    include = re.compile(r'^\s*#\s*include\s+"core/([a-z_]+)/', re.M)
    for path in sorted(core.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        folder = path.relative_to(core).parts[0]
        own = rank_of(LAYERS, folder)
        if own is None:
            problems.append(f"{path}: folder '{folder}' belongs to no layer")
            continue
        text = path.read_text(encoding="utf-8")
        for match in include.finditer(text):
            target = rank_of(LAYERS, match.group(1))
            if target is None or target > own:
                problems.append(f"{path}:{line_of(text, match.start())}: the {LAYERS[own][0]} "
                                f"layer includes core/{match.group(1)}/, which is "
                                + ("in no layer" if target is None else
                                   f"in the {LAYERS[target][0]} layer above it"))


def check_desktop(root, problems):
    gui = root / "src" / "gui"
    include = re.compile(r'^\s*#\s*include\s+"gui/([a-z_]+)/', re.M)
    for path in sorted(gui.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        parts = path.relative_to(gui).parts
        if len(parts) == 1:
            continue  # the build's own tools beside the floors
        folder = parts[0]
        own = rank_of(FLOORS, folder)
        if own is None:
            problems.append(f"{path}: folder '{folder}' belongs to no floor")
            continue
        text = path.read_text(encoding="utf-8")
        for match in include.finditer(text):
            target_folder = match.group(1)
            target = rank_of(FLOORS, target_folder)
            where = f"{path}:{line_of(text, match.start())}: {folder} includes gui/{target_folder}/"
            if target is None:
                problems.append(f"{where}, which is on no floor")
            elif target > own:
                problems.append(f"{where}, which is on the {FLOORS[target][0]} floor above it")
            elif (target == own and target_folder != folder
                  and FLOORS[own][0] == FEATURES):
                problems.append(f"{where}, another feature")


def main(root):
    root = pathlib.Path(root)
    problems = []
    check_engine(root, problems)
    check_desktop(root, problems)
    for p in problems:
        print(p, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "."))
