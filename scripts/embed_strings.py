#!/usr/bin/env python3
"""Writes the string table as a C++ source: the text of res/strings.txt, zlib-compressed (the
table is the largest constant of the programs, and the self-extracting stub has a fixed size)."""
import sys
import zlib
from pathlib import Path

source, out = sys.argv[1:3]
text = Path(source).read_bytes()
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
