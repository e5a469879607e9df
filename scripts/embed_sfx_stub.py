#!/usr/bin/env python3
"""Pads a self-extracting stub to its fixed size, compresses it as one gzip member and writes it
as a C source the programs link in, under the given symbol name. Fails when the stub is larger
than the fixed size. With "-" for the source it only prints the stub's size (for a stub that is
not carried), and fails on nothing.

Usage: embed_sfx_stub.py STUB SIZE OUT.c|- SYMBOL SYSTEM"""
import gzip
import sys
from pathlib import Path

stub_path, size_text, out_path, symbol, system = sys.argv[1:6]
size = int(size_text)
stub = Path(stub_path).read_bytes()
if out_path == "-":
    room = size - len(stub)
    state = f"{room} bytes of room" if room >= 0 else f"{-room} bytes more than the {size} it may have"
    print(f"sfx stub ({system}): {len(stub)} bytes, {state}; not carried by this build")
    sys.exit(0)
if len(stub) > size:
    sys.exit(f"error: the {system} stub is {len(stub)} bytes, more than the {size} its format allows")
member = gzip.compress(stub + bytes(size - len(stub)), compresslevel=9, mtime=0)
lines = []
for i in range(0, len(member), 16):
    lines.append("    " + ", ".join(f"0x{b:02x}" for b in member[i:i + 16]) + ",")
source = (
    "/* Generated from the self-extracting stub by scripts/embed_sfx_stub.py. */\n"
    "#include <stddef.h>\n"
    f"const unsigned char {symbol}[] = {{\n" + "\n".join(lines) + "\n};\n"
    f"const size_t {symbol}_size = {len(member)};\n"
)
Path(out_path).write_text(source)
print(f"sfx stub ({system}): {len(stub)} bytes, {size - len(stub)} bytes of room, padded to "
      f"{size}, {len(member)} compressed")
