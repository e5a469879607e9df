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


def check_tree(top, prefix, levels, word, problems, apart=None, tools_beside=False):
    """Checks the files under `top` (src/core or src/gui) against `levels`. `word` names a level
    in the messages; the folders of the level named `apart` may not include one another. With
    `tools_beside`, files directly in `top` are the build's own tools and belong to no level."""
    include = re.compile(r'^\s*#\s*include\s+"' + prefix + r'/([a-z_]+)/', re.M)
    for path in sorted(top.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        parts = path.relative_to(top).parts
        if tools_beside and len(parts) == 1:
            continue
        folder = parts[0]
        own = rank_of(levels, folder)
        if own is None:
            problems.append(f"{path}: folder '{folder}' belongs to no {word}")
            continue
        text = path.read_text(encoding="utf-8")
        for match in include.finditer(text):
            target_folder = match.group(1)
            target = rank_of(levels, target_folder)
            where = (f"{path}:{line_of(text, match.start())}: the {levels[own][0]} {word} "
                     f"includes {prefix}/{target_folder}/")
            if target is None:
                problems.append(f"{where}, which is in no {word}")
            elif target > own:
                problems.append(f"{where}, which is in the {levels[target][0]} {word} above it")
            elif target == own and target_folder != folder and levels[own][0] == apart:
                problems.append(f"{where}, another {apart} than {folder}")


def main(root):
    root = pathlib.Path(root)
    problems = []
    check_tree(root / "src" / "core", "core", LAYERS, "layer", problems)
    check_tree(root / "src" / "gui", "gui", FLOORS, "floor", problems, apart=FEATURES,
               tools_beside=True)
    for p in problems:
        print(p, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "."))
