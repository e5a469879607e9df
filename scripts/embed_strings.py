#!/usr/bin/env python3
"""Writes the string table as a C++ source: the text of res/strings.txt, zlib-compressed (the
table is the largest constant of the programs, and the self-extracting stub has a fixed size).

Usage: embed_strings.py STRINGS OUT [--used-by IDS_HEADER SOURCE...]
With --used-by only the texts whose constants (named in IDS_HEADER) appear in one of the SOURCE
files are kept: the stubs carry the messages their code can show, not the windows' texts."""
import re
import sys
import zlib
from pathlib import Path

args = sys.argv[1:]
source, out = args[0], args[1]
text = Path(source).read_bytes()
if len(args) > 2:
    if args[2] != "--used-by" or len(args) < 5:
        sys.exit(__doc__)
    ids = dict(re.findall(rb"inline constexpr int (k\w+) = (\d+);", Path(args[3]).read_bytes()))
    used = set()
    for name in args[4:]:
        for ident in re.findall(rb"\bk(?:Str|Err)\w+", Path(name).read_bytes()):
            if ident in ids:
                used.add(int(ids[ident]))
    kept = [line for line in text.split(b"\n")
            if (m := re.match(rb"(\d+)\t", line)) and int(m.group(1)) in used]
    text = b"\n".join(kept) + b"\n"
packed = zlib.compress(text, 9)
rows = []
for i in range(0, len(packed), 16):
    rows.append("    " + ", ".join(f"0x{b:02x}" for b in packed[i:i + 16]) + ",")
Path(out).write_text(
    "// Generated from res/strings.txt by scripts/embed_strings.py; edit that file instead.\n"
    "#include <cstddef>\n#include <cstdint>\n\n"
    "namespace vaultine::text {\n"
    "extern const std::uint8_t kStringTablePacked[];\n"
    "extern const std::size_t kStringTablePackedSize;\n"
    "extern const std::size_t kStringTableSize;\n"
    "const std::uint8_t kStringTablePacked[] = {\n" + "\n".join(rows) + "\n};\n"
    f"const std::size_t kStringTablePackedSize = {len(packed)};\n"
    f"const std::size_t kStringTableSize = {len(text)};\n"
    "} // namespace vaultine::text\n"
)
