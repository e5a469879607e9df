#!/usr/bin/env bash
# Runs the Windows self-extracting stub under Wine as a recipient would: list, verify, extract
# with the right key and a wrong one, and names that try to climb out of the output folder.
# Skipped (exit 77, with a line saying why) only where Wine cannot start.
# Usage: sfx_windows_test.sh CLI STUB.exe STUB_SIZE WINE PREFIX_FOLDER
# STUB_SIZE is where the stub expects its container (the format's size).
set -u
CLI=$(realpath "$1")
STUB=$(realpath "$2")
STUB_SIZE=$3
WINE=$4
export WINEPREFIX=$5
export WINEDEBUG=-all
# No offer to install Mono or Gecko, which a console program never needs.
export WINEDLLOVERRIDES="mscoree=;mshtml="
unset DISPLAY

if [ -z "$WINE" ] || ! "$WINE" cmd.exe /c exit 0 >/dev/null 2>&1; then
  echo "SKIPPED: Wine cannot start here (${WINE:-no wine64 found}); the Windows stub was not run"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0
check() { # check NAME COMMAND...: passes when the command succeeds
  local name=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $name" >&2
  fi
}
# The Windows path of a Linux one, through Wine's drive Z:.
winpath() { printf 'Z:%s' "$(printf '%s' "$1" | tr / '\\')"; }
# STUB padded to its size, then the container $1, as the file $2.
attach() {
  python3 - "$STUB" "$STUB_SIZE" "$1" "$2" <<'PY'
import sys
stub, size, container, out = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
data = open(stub, "rb").read()
assert len(data) <= size, "the stub is larger than its room"
open(out, "wb").write(data + bytes(size - len(data)) + open(container, "rb").read())
PY
}

# The stub must run on a Windows without our files: it may import only the system's own libraries.
imports=$(x86_64-w64-mingw32-objdump -p "$STUB" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z')
check "imports only system libraries ($(echo $imports))" \
  test -z "$(echo "$imports" | grep -v -x -E 'kernel32\.dll|msvcrt\.dll|bcrypt\.dll|advapi32\.dll|user32\.dll')"

cd "$work"
mkdir -p tree/sub
printf 'hello\r\n' >tree/a.txt
head -c 150000 /dev/urandom >tree/sub/b.bin
printf 'ü' >"tree/sub/grüße.txt"
: >tree/sub/zero
echo 'correct horse' >key
"$CLI" encrypt tree --recurse -o plain.vaulx --key-stdin -q <key
attach plain.vaulx self.exe

"$WINE" self.exe --list >listed 2>list-errors
check "list: exit 0" test $? -eq 0
check "list: one line per entry" test "$(wc -l <listed)" -eq 4
check "list: names as stored, UTF-8 on the way out" grep -q 'tree/sub/grüße.txt' listed

"$WINE" self.exe --verify --key-stdin <key >verified 2>&1
check "verify: exit 0" test $? -eq 0
check "verify: every entry ok" test "$(grep -c '^ok ' verified)" -eq 4

"$WINE" self.exe --to "$(winpath "$work/out")" --key-stdin -q <key
check "extract: exit 0" test $? -eq 0
check "extract: files equal, names and empty file too" diff -r tree out/tree

echo 'wrong horse' | "$WINE" self.exe --to "$(winpath "$work/out-wrong")" --key-stdin -q \
  2>wrong-errors
check "wrong key: exit 3" test $? -eq 3
check "wrong key: says the check failed" grep -q 'CRC error' wrong-errors
check "wrong key: nothing written" test ! -e out-wrong

# A container whose names try to leave the output folder, every way a name can on Windows. A
# drive-relative name (D:up6.txt) loses its drive like any stored drive and stays inside.
python3 - climb.vaulx <<'PY'
import struct, sys, zlib
def entry(name, data):
    n = name.encode() + b"\0"
    body = struct.pack("<IBBHBBBB", 0x10071937, 0, 2, 0, 0, 0, 0, 0) + bytes(24)
    body += struct.pack("<IIIIHH", 0x20, zlib.crc32(data), len(data), len(data), len(n), 0)
    body += bytes(8) + n
    return struct.pack("<HB", len(body), sum(body) % 256) + body + data
names = ["in/ok.txt", "../up1.txt", "..\\up2.txt", "in/../../up3.txt", "in\\..\\..\\up4.txt",
         "C:\\..\\up5.txt", "in/file.txt:stream", "D:up6.txt"]
open(sys.argv[1], "wb").write(b"".join(entry(n, n.encode()) for n in names) + b"\0\0")
PY
attach climb.vaulx climb.exe
mkdir -p box/inner
for restore in minimal maximal; do
  "$WINE" climb.exe --to "$(winpath "$work/box/inner")" --restore $restore --overwrite always \
    -q </dev/null 2>climb-errors
  check "climbing names ($restore): exit 4, the others are named" test $? -eq 4
  check "climbing names ($restore): each refused is named" test "$(grep -c 'not restored' climb-errors)" -eq 5
done
check "climbing names: the proper entry is restored" test -f box/inner/ok.txt -o -f box/inner/in/ok.txt
check "climbing names: nothing outside the output folder" \
  test -z "$(find "$work" -name 'up*.txt' -not -path "$work/box/inner/*")"
# The colon of a data stream is a character Windows cannot hold in a name: it becomes '_'.
check "climbing names: no data stream name made" test -z "$(find box -name '*:*')"
check "climbing names: the stream's name made a file's" test -f box/inner/in/file.txt_stream

# Names Windows cannot hold are made ones it can, each with a line, and the job goes on; trailing
# dots and blanks go before the existence check, so an existing file stays protected.
FORMAT=$(cd "$(dirname "$0")/../support" && pwd)/container_format.py
cd "$work"
hex() { printf '%s' "$1" | od -An -v -tx1 | tr -d ' \n'; }
entries=()
for n in 'what?.txt' 'a|b.txt' CON aux.txt 'sub\... \a.txt' 'trail. ' last.txt; do
  entries+=("$(hex "$n"):data of $n")
done
python3 "$FORMAT" write illegal.vaulx "${entries[@]}"
attach illegal.vaulx illegal.exe
mkdir -p illegal/sub
printf existing >illegal/sub/a.txt
"$WINE" illegal.exe --to "$(winpath "$work/illegal")" --overwrite never -q </dev/null \
  2>illegal-errors
check "illegal names: exit 4, the existing file kept" test $? -eq 4
for pair in 'what_.txt:what?.txt' 'a_b.txt:a|b.txt' '_CON:CON' '_aux.txt:aux.txt' \
  'trail:trail. ' 'last.txt:last.txt'; do
  check "illegal names: ${pair#*:} restored as ${pair%%:*}" \
    test "$(cat "illegal/${pair%%:*}" 2>/dev/null)" = "data of ${pair#*:}"
done
check "illegal names: the existing sub/a.txt kept" test "$(cat illegal/sub/a.txt)" = existing
check "illegal names: each change named" \
  test "$(grep -c ': restored as ' illegal-errors)" -eq 6
check "illegal names: nothing else made" test "$(find illegal | wc -l)" -eq 9

echo "sfx_windows_test: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
