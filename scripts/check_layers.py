#!/usr/bin/env python3
"""Fails when a file of the engine includes a header of a layer above its own.

The layers, lowest first; a file may include headers of its own layer and of the layers below.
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


def layer_of(folder):
    for rank, (_, folders) in enumerate(LAYERS):
        if folder in folders:
            return rank
    return None


def main(root):
    core = pathlib.Path(root) / "src" / "core"
    include = re.compile(r'^\s*#\s*include\s+"core/([a-z_]+)/', re.M)
    problems = []
    for path in sorted(core.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        folder = path.relative_to(core).parts[0]
        own = layer_of(folder)
        if own is None:
            problems.append(f"{path}: folder '{folder}' belongs to no layer")
            continue
        for match in include.finditer(path.read_text(encoding="utf-8")):
            target = layer_of(match.group(1))
            if target is None or target > own:
                line = path.read_text(encoding="utf-8").count("\n", 0, match.start()) + 1
                problems.append(f"{path}:{line}: the {LAYERS[own][0]} layer includes "
                                f"core/{match.group(1)}/, which is "
                                + ("in no layer" if target is None else
                                   f"in the {LAYERS[target][0]} layer above it"))
    for p in problems:
        print(p, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "."))
