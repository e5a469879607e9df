#!/usr/bin/env python3
"""Reads and writes containers from their documented layout alone, apart from the program's own
parser, so the tests can see what a container really holds and hand it entries the program would
never write.

  container_format.py names FILE
      one line per entry: the stored name's bytes in hexadecimal
  container_format.py write FILE NAME_HEX:DATA ...
      a plain container of unenciphered, uncompressed entries with those stored names

Layout: a container is entries then two zero bytes; a self-extracting one has the 169,472-byte
stub in front. An entry is the header length L (2 bytes, little-endian), the sum of the L body
bytes modulo 256 (1 byte), the body, then the stored data. The body: magic 0x10071937, a
reserved byte, the host system, 2 reserved bytes, encryption type, compression type, order,
mode, three file times (8 bytes each), attributes, check value (CRC-32), stored size, original
size (4 bytes each), name length (with its terminating zero) and extra length (2 bytes each), the
8-byte initial vector, the name, the extra block. L is 64 + name length + extra length.
"""
import struct
import sys
import zlib

MAGIC = 0x10071937
STUB = 169472
FIXED = 64


class FormatError(Exception):
    pass


def entries(data):
    """Yields (name bytes, body fields) for each entry of a container held in `data`."""
    if data[3:7] == struct.pack("<I", MAGIC):
        pos = 0
    elif data[STUB + 3:STUB + 7] == struct.pack("<I", MAGIC):
        pos = STUB
    else:
        raise FormatError("not a container: no magic at 3 or at %d" % (STUB + 3))
    while True:
        if pos + 2 > len(data):
            raise FormatError("ends before its end marker")
        (length,) = struct.unpack_from("<H", data, pos)
        if length == 0:
            return
        body = data[pos + 3:pos + 3 + length]
        if len(body) != length:
            raise FormatError("header at %d cut short" % pos)
        if sum(body) % 256 != data[pos + 2]:
            raise FormatError("header sum wrong at %d" % pos)
        (magic,) = struct.unpack_from("<I", body, 0)
        stored, original, name_length, extra_length = struct.unpack_from("<IIHH", body, 44)
        if magic != MAGIC or length != FIXED + name_length + extra_length:
            raise FormatError("header at %d is not laid out as documented" % pos)
        name = body[FIXED:FIXED + name_length]
        if not name.endswith(b"\0"):
            raise FormatError("name at %d has no terminating zero" % pos)
        yield name[:-1], {"stored": stored, "original": original, "type": body[8]}
        pos += 3 + length + stored


def entry(name, payload):
    """One plain entry: no cipher, no compression."""
    body = bytearray(FIXED)
    struct.pack_into("<I", body, 0, MAGIC)
    body[5] = 2
    struct.pack_into("<IIIHH", body, 40, zlib.crc32(payload), len(payload), len(payload),
                     len(name) + 1, 0)
    body += name + b"\0"
    return struct.pack("<HB", len(body), sum(body) % 256) + bytes(body) + payload


def main(argv):
    if len(argv) >= 2 and argv[0] == "names":
        with open(argv[1], "rb") as f:
            for name, _ in entries(f.read()):
                print(name.hex())
        return 0
    if len(argv) >= 3 and argv[0] == "write":
        out = bytearray()
        for item in argv[2:]:
            name_hex, _, payload = item.partition(":")
            out += entry(bytes.fromhex(name_hex), payload.encode())
        out += b"\0\0"
        with open(argv[1], "wb") as f:
            f.write(out)
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1:]))
    except FormatError as e:
        sys.stderr.write("error: %s\n" % e)
        sys.exit(1)
