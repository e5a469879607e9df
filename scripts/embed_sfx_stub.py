#!/usr/bin/env python3
"""Pads the self-extracting stub to its fixed size, compresses it as one gzip member and writes
it as a C source the programs link in. Fails when the stub is larger than the fixed size."""
import gzip
import sys
from pathlib import Path

stub_path, size_text, out_path = sys.argv[1:4]
size = int(size_text)
stub = Path(stub_path).read_bytes()
if len(stub) > size:
    sys.exit(f"error: the stub is {len(stub)} bytes, more than the {size} its format allows")
member = gzip.compress(stub + bytes(size - len(stub)), compresslevel=9, mtime=0)
lines = []
for i in range(0, len(member), 16):
    lines.append("    " + ", ".join(f"0x{b:02x}" for b in member[i:i + 16]) + ",")
source = (
    "/* Generated from the self-extracting stub by scripts/embed_sfx_stub.py. */\n"
    "#include <stddef.h>\n"
    "const unsigned char vaultine_sfx_stub_gz[] = {\n" + "\n".join(lines) + "\n};\n"
    f"const size_t vaultine_sfx_stub_gz_size = {len(member)};\n"
)
Path(out_path).write_text(source)
print(f"sfx stub: {len(stub)} bytes padded to {size}, {len(member)} compressed")
