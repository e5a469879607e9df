#!/usr/bin/env python3
"""Adds texts to res/strings.txt and their constants to src/core/text/string_ids.h.

Usage: scripts/add_string.py NUMBER CONSTANT 'TEXT' [NUMBER CONSTANT 'TEXT' ...]
The text is written as given (use the file's escapes, e.g. \\n); both files stay sorted.
"""
import re
import sys
from pathlib import Path

root = Path(__file__).resolve().parent.parent
args = sys.argv[1:]
if not args or len(args) % 3:
    sys.exit(__doc__)
entries = [(int(args[i]), args[i + 1], args[i + 2]) for i in range(0, len(args), 3)]

strings = root / "res/strings.txt"
lines = strings.read_text().split("\n")
taken = {int(m.group(1)) for l in lines if (m := re.match(r"^(\d+)\t", l))}
for number, _, _ in entries:
    if number in taken:
        sys.exit(f"{number} is taken")
pending = sorted((n, t) for n, _, t in entries)
out = []
for line in lines:
    m = re.match(r"^(\d+)\t", line)
    while m and pending and pending[0][0] < int(m.group(1)):
        n, t = pending.pop(0)
        # Before the comment and blank lines that open the next group.
        at = len(out)
        while at and (out[at - 1] == "" or out[at - 1].startswith("#")):
            at -= 1
        out.insert(at, f"{n}\t{t}")
    out.append(line)
while pending:
    n, t = pending.pop(0)
    out.insert(len(out) - (1 if out and out[-1] == "" else 0), f"{n}\t{t}")
strings.write_text("\n".join(out))

ids = root / "src/core/text/string_ids.h"
text = ids.read_text()
end = text.rindex("} // namespace")
added = "".join(f"inline constexpr int {c} = {n};\n" for n, c, _ in sorted(entries))
ids.write_text(text[:end].rstrip("\n") + "\n" + added + "\n" + text[end:])
