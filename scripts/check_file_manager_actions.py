#!/usr/bin/env python3
"""Checks the file-manager actions the package installs (KDE service menus, Nemo actions, the
file-manager actions Caja reads): each file parses as a key file, has the keys its file manager
needs, names valid MIME types, and runs the program only in the forms it takes:
"vaultine --encrypt %F" and "vaultine --decrypt %F".

Usage: check_file_manager_actions.py FOLDER"""
import configparser
import re
import sys
from pathlib import Path

FORMS = {"vaultine --encrypt %F", "vaultine --decrypt %F"}
MIME = re.compile(r"^[a-z0-9][a-z0-9.+-]*/[a-z0-9*][a-z0-9.+*-]*$")
problems = []


def fail(path, text):
    problems.append(f"{path.name}: {text}")


def read(path):
    parser = configparser.ConfigParser(interpolation=None, strict=True)
    parser.optionxform = str  # keys are case-sensitive
    try:
        parser.read_string(path.read_text(encoding="utf-8"))
    except (configparser.Error, UnicodeDecodeError) as e:
        fail(path, f"does not parse: {e}")
        return None
    return parser


def need(path, section, keys):
    for key in keys:
        if not section.get(key, "").strip():
            fail(path, f"[{section.name}] has no {key}")


def mime_list(path, value):
    types = [t for t in value.split(";") if t]
    if not types:
        fail(path, "names no MIME type")
    for t in types:
        if not MIME.match(t):
            fail(path, f"{t!r} is no MIME type")


def command(path, value):
    if value not in FORMS:
        fail(path, f"runs {value!r}, not one of {sorted(FORMS)}")


def desktop_entry(path, ini, kind, keys):
    """The [Desktop Entry] group of a file of Type=`kind`, with `keys`; nothing when it is missing."""
    if "Desktop Entry" not in ini:
        fail(path, "has no [Desktop Entry]")
        return None
    entry = ini["Desktop Entry"]
    need(path, entry, ["Type"] + keys)
    if entry.get("Type") != kind:
        fail(path, f"is not of Type={kind}")
    return entry


def listed(path, ini, entry, key, prefix):
    """The groups `prefix NAME` for the names `entry` lists under `key`."""
    for name in [n for n in entry.get(key, "").split(";") if n]:
        group = f"{prefix} {name}"
        if group not in ini:
            fail(path, f"lists {name} under {key} but has no [{group}]")
            continue
        yield ini[group]


def kio(path, ini):
    entry = desktop_entry(path, ini, "Service", ["MimeType", "Actions"])
    if entry is None:
        return
    mime_list(path, entry.get("MimeType", ""))
    for action in listed(path, ini, entry, "Actions", "Desktop Action"):
        need(path, action, ["Name", "Exec", "Icon"])
        command(path, action.get("Exec", ""))


def nemo(path, ini):
    if "Nemo Action" not in ini:
        return fail(path, "has no [Nemo Action]")
    action = ini["Nemo Action"]
    need(path, action, ["Name", "Exec", "Selection"])
    command(path, action.get("Exec", ""))
    if not action.get("Extensions") and not action.get("Mimetypes"):
        fail(path, "names neither Extensions nor Mimetypes")
    if action.get("Mimetypes"):
        mime_list(path, action["Mimetypes"])


def fma(path, ini):
    entry = desktop_entry(path, ini, "Action", ["Name", "Profiles"])
    if entry is None:
        return
    for profile in listed(path, ini, entry, "Profiles", "X-Action-Profile"):
        need(path, profile, ["Exec", "MimeTypes"])
        command(path, profile.get("Exec", ""))
        mime_list(path, profile.get("MimeTypes", ""))


KINDS = {".kio.desktop": kio, ".nemo_action": nemo, ".fma.desktop": fma}
if len(sys.argv) != 2:
    sys.exit(__doc__)
files = sorted(Path(sys.argv[1]).iterdir())
if not files:
    sys.exit(f"{sys.argv[1]}: no files")
for path in files:
    kind = next((k for suffix, k in KINDS.items() if path.name.endswith(suffix)), None)
    if kind is None:
        fail(path, "is of no kind this check knows")
        continue
    ini = read(path)
    if ini is not None:
        kind(path, ini)
for p in problems:
    print(p)
print(f"{len(files)} files, {len(problems)} problems")
sys.exit(1 if problems else 0)
