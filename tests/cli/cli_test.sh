#!/usr/bin/env bash
# Runs the built command-line tool as a user would, and the self-extracting files it makes.
# Usage: cli_test.sh PATH/TO/vaultine-cli
set -u
CLI=$1
# The independent reader and writer of the container format.
FORMAT=$(cd "$(dirname "$0")/../support" && pwd)/container_format.py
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

same_tree() { diff -r "$1" "$2" >/dev/null; }

cd "$work"
mkdir -p tree/sub/deeper tree/empty-dir
printf 'hello\n' >tree/a.txt
head -c 200000 /dev/urandom >tree/sub/b.bin
seq 1 20000 >tree/sub/deeper/c.txt
: >tree/sub/zero
echo 'correct horse' >key

for cipher in none des 3des blowfish; do
  for mode in ecb cbc; do
    for order in ede eee; do
      [ "$cipher" != 3des ] && [ "$order" = eee ] && continue
      tag=$cipher-$mode-$order
      # --mode and --order only where the cipher has them (cipher none runs twice, alike).
      extra=()
      [ "$cipher" != none ] && extra+=(--mode "$mode")
      [ "$cipher" = 3des ] && extra+=(--order "$order")
      "$CLI" encrypt tree --recurse -o "$tag.vaulx" --cipher $cipher "${extra[@]}" \
        --key-stdin -q <key
      check "$tag: encrypt exit 0" test $? -eq 0
      check "$tag: list shows four entries" test "$("$CLI" list "$tag.vaulx" | wc -l)" -eq 4
      "$CLI" verify "$tag.vaulx" --key-stdin <key >/dev/null
      check "$tag: verify" test $? -eq 0
      "$CLI" decrypt "$tag.vaulx" --to "out-$tag" --key-stdin -q <key
      check "$tag: decrypt exit 0" test $? -eq 0
      check "$tag: tree restored byte for byte" diff -r tree/sub "out-$tag/tree/sub"
      check "$tag: top file restored" cmp -s tree/a.txt "out-$tag/tree/a.txt"
    done
  done
done

# One output beside each input.
cp -r tree perfile
"$CLI" encrypt perfile --recurse --per-file --cipher 3des --key-stdin -q <key
check "per-file: outputs beside the inputs" test -f perfile/sub/b.bin.vaulx -a -f perfile/a.txt.vaulx
"$CLI" decrypt perfile/sub/b.bin.vaulx --to out-perfile --restore none --key-stdin -q <key
check "per-file: decrypt restores the file" cmp -s tree/sub/b.bin out-perfile/b.bin

# A wrong key: exit 3 and nothing written.
echo 'wrong horse' >badkey
"$CLI" decrypt blowfish-cbc-ede.vaulx --to out-wrong --key-stdin -q <badkey 2>/dev/null
check "wrong key exits 3" test $? -eq 3
check "wrong key writes nothing" test -z "$(find out-wrong -type f 2>/dev/null)"
"$CLI" verify blowfish-cbc-ede.vaulx --key-stdin <badkey >/dev/null 2>&1
check "verify with a wrong key exits 3" test $? -eq 3

# Damaged data: exit 3.
cp blowfish-cbc-ede.vaulx damaged.vaulx
printf '\xff\xff\xff\xff' | dd of=damaged.vaulx bs=1 seek=3000 conv=notrunc 2>/dev/null
"$CLI" decrypt damaged.vaulx --to out-damaged --key-stdin -q <key 2>/dev/null
check "damaged container exits 3" test $? -eq 3

# Usage errors: exit 2.
"$CLI" encrypt tree -q </dev/null 2>/dev/null
check "encrypt without an output is a usage error" test $? -eq 2
"$CLI" decrypt 2>/dev/null
check "decrypt without a container is a usage error" test $? -eq 2
"$CLI" encrypt tree --recurse -o blowfish-cbc-ede.vaulx --key-stdin -q <key 2>/dev/null
check "an existing output is never touched unattended" test $? -eq 2

# The key never shows in the process's command line.
mkfifo keypipe
"$CLI" encrypt tree --recurse -o piped.vaulx --key-fd 3 -q 3<keypipe &
pid=$!
sleep 0.3
check "key absent from /proc/PID/cmdline" bash -c "! tr '\0' ' ' </proc/$pid/cmdline | grep -q horse"
echo 'correct horse' >keypipe
wait $pid
check "key from a descriptor works" test $? -eq 0

# Ctrl+C mid-job: exit 130 and no partial output.
truncate -s 1500M big.bin
"$CLI" encrypt big.bin -o big.vaulx --no-compress --key-stdin -q <key &
pid=$!
sleep 1
kill -INT $pid
wait $pid
check "interrupted job exits 130" test $? -eq 130
check "interrupted job leaves no output" test ! -e big.vaulx
check "interrupted job leaves no temporary file" test -z "$(ls -A | grep '^\.vaulx-')"
rm -f big.bin

# Self-extracting output.
"$CLI" encrypt tree --recurse -o self.vaulx --sfx --key-stdin -q <key
check "sfx: output is executable" test -x self.vaulx.run
check "sfx: entries start at 169472" bash -c "[ \"\$(od -An -tx1 -j169475 -N4 self.vaulx.run | tr -d ' ')\" = 37190710 ]"
./self.vaulx.run --to out-sfx --key-stdin -q <key
check "sfx: runs and restores" test $? -eq 0
check "sfx: tree restored byte for byte" diff -r tree/sub out-sfx/tree/sub
check "sfx: list reads it" test "$("$CLI" list self.vaulx.run | wc -l)" -eq 4
"$CLI" decrypt self.vaulx.run --to out-sfx2 --key-stdin -q <key
check "sfx: decrypt reads it" diff -r tree/sub out-sfx2/tree/sub
check "sfx: its own list" test "$(./self.vaulx.run --list | wc -l)" -eq 4
# A copy outside the build folder, with an empty environment: it needs none of our build's files.
env -i PATH=/usr/bin:/bin LD_LIBRARY_PATH= ./self.vaulx.run --to out-min --key-stdin -q <key
check "sfx: runs with an empty environment" same_tree tree/sub out-min/tree/sub
check "sfx: needs no library beyond the system's C library" bash -c \
  "readelf -d self.vaulx.run | grep NEEDED | grep -v -E '\[(libc\.so\.[0-9]+|ld-linux-x86-64\.so\.2)\]' | wc -l | grep -qx 0"
check "sfx: names the C library it needs" bash -c "readelf -d self.vaulx.run | grep NEEDED | grep -q 'libc\.so'"
# A large file is compressed in chunks, one gzip member each: the stub reads them as one file.
mkdir large
seq 1 2000000 >large/numbers.txt # about 14 MiB
"$CLI" encrypt large/numbers.txt -o large.vaulx --sfx --key-stdin -q <key
./large.vaulx.run --to out-large --key-stdin -q <key
check "sfx: a large compressed file restored" cmp -s large/numbers.txt out-large/large/numbers.txt

# The system a self-extracting file runs on. The Windows stub is carried only by builds made with
# it (VAULTINE_SFX_WINDOWS=1); elsewhere asking for it fails without writing anything.
"$CLI" encrypt tree/a.txt -o for-linux.vaulx --sfx --sfx-for linux --key-stdin -q <key
check "sfx-for linux: an executable named .run" test -x for-linux.vaulx.run
check "sfx-for linux: an ELF program" bash -c "head -c 4 for-linux.vaulx.run | grep -q ELF"
"$CLI" encrypt tree/a.txt -o not-sfx.vaulx --sfx-for windows --key-stdin -q <key 2>/dev/null
check "sfx-for without --sfx is refused" test $? -ne 0 -a ! -e not-sfx.vaulx -a ! -e not-sfx.vaulx.exe
"$CLI" encrypt tree/a.txt -o bad.vaulx --sfx --sfx-for dos --key-stdin -q <key 2>/dev/null
check "sfx-for names only linux or windows" test $? -ne 0 -a ! -e bad.vaulx.run
"$CLI" encrypt tree/sub --recurse -o for-windows.vaulx --sfx --sfx-for windows --key-stdin -q \
  <key 2>windows-error
status=$?
if [ "${VAULTINE_SFX_WINDOWS:-0}" = 1 ]; then
  check "sfx-for windows: written" test $status -eq 0
  check "sfx-for windows: named .exe" test -f for-windows.vaulx.exe
  check "sfx-for windows: a Windows program" bash -c "head -c 2 for-windows.vaulx.exe | grep -q MZ"
  check "sfx-for windows: entries start at 169472" bash -c \
    "[ \"\$(od -An -tx1 -j169475 -N4 for-windows.vaulx.exe | tr -d ' ')\" = 37190710 ]"
  "$CLI" decrypt for-windows.vaulx.exe --to out-win --key-stdin -q <key
  check "sfx-for windows: the tool restores it" same_tree tree/sub out-win/sub
else
  check "sfx-for windows without its stub fails" test $status -ne 0
  check "sfx-for windows without its stub says so" grep -q 'Cannot create SFX file' windows-error
  check "sfx-for windows without its stub writes nothing" \
    bash -c "! ls -A | grep -q -E '^for-windows|^\.vaulx-'"
fi

# Wipe.
cp tree/sub/b.bin victim.bin
ln -s "$work/tree/a.txt" link-to-a
"$CLI" wipe victim.bin link-to-a --yes -q
check "wipe removes the file" test ! -e victim.bin
check "wipe removes a link, not its target" test ! -L link-to-a -a -f tree/a.txt
check "wipe leaves the link target intact" cmp -s tree/a.txt out-sfx/tree/a.txt

# Key files.
"$CLI" keyfile create keys.key --data tree/sub/b.bin --count 100 --key-stdin <key
check "keyfile: 100 keys" test "$(stat -c %s keys.key)" -eq 800
k=$("$CLI" keyfile get keys.key --number 2 --length 16)
check "keyfile: key 2 of 16 bytes" test "$k" = "$(od -An -tx1 -j16 -N16 keys.key | tr -d ' \n' | tr a-f A-F)"
"$CLI" encrypt tree/a.txt -o kf.vaulx --cipher des --key-file keys.key --key-number 7 -q
"$CLI" decrypt kf.vaulx --to out-kf --restore none --key-file keys.key --key-number 7 -q
check "keyfile: a key-file key round trips" cmp -s tree/a.txt out-kf/a.txt
mkdir -p ws
cp keys.key keys-before.key
"$CLI" keyfile create keys.key --data tree/sub/deeper/c.txt --count 5 --key-stdin <key 2>ws/err
check "keyfile: an existing key file is not replaced unasked" test $? -eq 2
check "keyfile: the refusal names --replace" grep -q -- "--replace" ws/err
check "keyfile: the refused key file is untouched" cmp -s keys.key keys-before.key
"$CLI" keyfile create keys.key --data tree/sub/deeper/c.txt --count 5 --key-stdin --replace <key
check "keyfile: --replace replaces it" test $? -eq 0 -a "$(stat -c %s keys.key)" -eq 40
cp keys-before.key keys.key
cp keys.key readonly.key && chmod 0444 readonly.key
"$CLI" keyfile create readonly.key --data tree/sub/deeper/c.txt --count 5 --key-stdin --replace <key 2>ws/err
check "keyfile: a read-only key file is refused even with --replace" test $? -eq 1
check "keyfile: the read-only refusal says so" grep -q "read-only" ws/err
check "keyfile: the read-only key file is untouched" cmp -s readonly.key keys-before.key
setsid "$CLI" keyfile create nokey.key --data tree/sub/b.bin --count 5 </dev/null 2>ws/err
check "keyfile: no key without a terminal is a usage error" test $? -eq 2
check "keyfile: no key writes nothing" test ! -e nokey.key
for bad in -1 0 100000001 18446744073709551615 x; do
  "$CLI" keyfile get keys.key --number "$bad" >/dev/null 2>ws/err
  check "keyfile: --number $bad is a usage error" test $? -eq 2
  check "keyfile: --number $bad names the real range" grep -q "1 to 100000000" ws/err
done
for bad in 0 -1 100000001; do
  "$CLI" keyfile create count.key --data tree/sub/b.bin --count "$bad" --key-stdin <key 2>ws/err
  check "keyfile: --count $bad is a usage error" test $? -eq 2 -a ! -e count.key
  check "keyfile: --count $bad names the real range" grep -q "1 to 100000000" ws/err
done
"$CLI" decrypt kf.vaulx --to out-kf0 --key-file keys.key --key-number 0 -q 2>ws/err
check "--key-number 0 is a usage error" test $? -eq 2
check "--key-number 0 names the real range" grep -q "1 to 100000000" ws/err
"$CLI" keyfile get keys.key --number 101 2>ws/err
check "keyfile: a key past the end fails" test $? -eq 1
check "keyfile: a key past the end says how many there are" grep -q "it holds 100" ws/err
mkfifo keys.fifo
"$CLI" keyfile get keys.fifo --number 1 </dev/null 2>ws/err
check "keyfile: a pipe is refused, not waited on" test $? -eq 1
check "keyfile: the pipe is called no regular file" grep -q "not a regular file" ws/err
"$CLI" keyfile create folder.key --data tree --key-stdin <key 2>ws/err
check "keyfile: a folder as data fails with exit 1" test $? -eq 1
check "keyfile: a folder as data gives the system's text" grep -q "Is a directory" ws/err
check "keyfile: a folder as data writes nothing" test ! -e folder.key
# Ctrl-C while an existing key file is being replaced leaves the old one whole.
"$CLI" keyfile create keys.key --data tree/sub/b.bin --count 5000000 --replace --key-stdin \
  <key 2>/dev/null &
pid=$!
for _ in $(seq 1 400); do
  ls -l /proc/$pid/fd 2>/dev/null | grep -q -e '(deleted)' -e '\.vaulx-' && break
  sleep 0.05
done
kill -INT $pid
wait $pid
check "keyfile: Ctrl-C exits 130" test $? -eq 130
check "keyfile: Ctrl-C leaves the old key file whole" cmp -s keys.key keys-before.key
check "keyfile: Ctrl-C leaves nothing beside it" test -z "$(ls -A | grep '^\.vaulx-')"

# One key source at a time, and no option the command cannot use.
refuse() { # refuse NAME WORD ARGS...: a usage error whose message names WORD
  local name=$1 word=$2
  shift 2
  "$CLI" "$@" <key >/dev/null 2>ws/err
  check "$name is a usage error" test $? -eq 2
  check "$name names $word" grep -q -e "$word" ws/err
}
refuse "--key-stdin with --key-file" --key-file encrypt tree/a.txt -o two.vaulx --key-stdin \
  --key-file keys.key --key-number 1
refuse "--key-stdin with --key-fd" --key-fd decrypt kf.vaulx --to out-two --key-stdin --key-fd 0
refuse "--key-fd with --key-file" --key-file verify kf.vaulx --key-fd 0 --key-file keys.key \
  --key-number 1
refuse "--order with Blowfish" --order encrypt tree/a.txt -o two.vaulx --cipher blowfish \
  --order ede --key-stdin
refuse "--order with DES" --order encrypt tree/a.txt -o two.vaulx --cipher des --order eee \
  --key-stdin
refuse "--mode with cipher none" --mode encrypt tree/a.txt -o two.vaulx --cipher none --mode cbc
refuse "--key-hex with cipher none" --key-hex encrypt tree/a.txt -o two.vaulx --cipher none \
  --key-hex --key-stdin
refuse "--iv-hex with cipher none" --iv-hex encrypt tree/a.txt -o two.vaulx --cipher none \
  --iv-hex 0011223344556677
refuse "--hard-links without a wipe" --hard-links encrypt tree/a.txt -o two.vaulx --hard-links \
  --key-stdin
refuse "--passes without a wipe" --passes decrypt kf.vaulx --to out-two --passes 2 --key-stdin
refuse "--key-number without a key file" --key-number decrypt kf.vaulx --to out-two \
  --key-number 2 --key-stdin
check "refused options write nothing" test ! -e two.vaulx -a ! -e out-two

# Wipe after success takes only what came back whole and checked.
mkdir -p ws/out
echo 'the only copy' >ws/doc.txt
"$CLI" encrypt ws/doc.txt -o ws/doc.vaulx --key-stdin -q <key
echo stale >ws/out/doc.txt
"$CLI" decrypt ws/doc.vaulx --to ws/out --restore none --key-stdin --wipe -q <badkey 2>ws/err
check "decrypt --wipe: an entry not restored exits 4" test $? -eq 4
check "decrypt --wipe: the container stays when an entry was kept out" test -f ws/doc.vaulx
check "decrypt --wipe: says the entry was not restored" grep -q "doc.txt: not restored" ws/err
check "decrypt --wipe: says the container was not wiped" grep -q "Not wiped: .*doc.vaulx" ws/err
"$CLI" decrypt ws/doc.vaulx --to ws/out2 --key-stdin --wipe --only nothing-of-that-name -q <key 2>/dev/null
check "decrypt --wipe --only matching nothing: exit 4, container kept" test $? -eq 4 -a -f ws/doc.vaulx
"$CLI" decrypt ws/doc.vaulx --to ws/out3 --restore none --key-stdin --wipe -q <key
check "decrypt --wipe: all restored, exit 0" test $? -eq 0
check "decrypt --wipe: all restored, container wiped" test ! -e ws/doc.vaulx -a -f ws/out3/doc.txt

mkdir -p docs
echo alpha >docs/a.txt
echo beta >docs/b.txt
"$CLI" encrypt docs/a.txt -o docs/archive.vaulx --key-stdin -q <key
"$CLI" encrypt docs --recurse -o docs/archive.vaulx --on-exists add --replace never --wipe \
  --key-stdin -q <key 2>ws/err
check "encrypt --wipe: an input not stored makes exit 1" test $? -eq 1
check "encrypt --wipe: the container inside the input folder survives" test -f docs/archive.vaulx
check "encrypt --wipe: the input whose entry was not written stays" test -f docs/a.txt
check "encrypt --wipe: the stored input is wiped" test ! -e docs/b.txt
check "encrypt --wipe: the container is not its own entry" \
  test "$("$CLI" list docs/archive.vaulx | wc -l)" -eq 2

# Two runs adding to one container at once keep both entries.
head -c 3000000 /dev/urandom >one.bin
head -c 3000000 /dev/urandom >two.bin
"$CLI" encrypt one.bin -o both.vaulx --on-exists add --key-stdin -q <key &
p1=$!
"$CLI" encrypt two.bin -o both.vaulx --on-exists add --key-stdin -q <key &
p2=$!
wait $p1
r1=$?
wait $p2
r2=$?
check "concurrent adds both succeed" test $r1 -eq 0 -a $r2 -eq 0
check "concurrent adds keep both entries" test "$("$CLI" list both.vaulx | wc -l)" -eq 2

# kill -9 in the middle leaves neither plaintext nor partial containers behind.
mkdir -p killed/tmp killed/out
head -c 400000000 /dev/zero >killed/big.bin
"$CLI" encrypt killed/big.bin -o killed/big.vaulx --no-compress --key-stdin -q <key
TMPDIR=$work/killed/tmp "$CLI" decrypt killed/big.vaulx --to killed/out --key-stdin -q <key &
pid=$!
sleep 0.5
kill -9 $pid
wait $pid 2>/dev/null
check "kill -9 while decrypting leaves no file in the output folder" \
  test -z "$(find killed/out -type f)"
check "kill -9 while decrypting leaves nothing in TMPDIR" test -z "$(ls -A killed/tmp)"
rm -f killed/big.vaulx
"$CLI" encrypt killed/big.bin -o killed/big.vaulx --no-compress --key-stdin -q <key &
pid=$!
sleep 0.5
kill -9 $pid
wait $pid 2>/dev/null
check "kill -9 while encrypting leaves no container, whole or partial" \
  test -z "$(ls -A killed | grep -v -e '^big.bin$' -e '^tmp$' -e '^out$')"
rm -rf killed

# Pipes, links and links to folders among the inputs.
mkdir -p src/sub
echo 'plain' >src/file.txt
echo 'inner' >src/sub/inner.txt
echo 'linked' >linked.txt
ln -s "$work/linked.txt" src/link-to-file
ln -s "$work/src/sub" src/link-to-folder
ln -s "$work/src/nowhere" src/dangling
mkfifo src/pipe
timeout 60 "$CLI" encrypt src --recurse -o src.vaulx --key-stdin -q <key 2>ws/err
check "a tree with links and a pipe encrypts" test $? -eq 0
check "the pipe is named and left out" grep -q "src/pipe: not a regular file" ws/err
check "the folder link is named and left out" grep -q "link-to-folder: a link to a folder" ws/err
check "the dangling link is named and left out" grep -q "dangling: a link to nothing" ws/err
check "three entries: the files and the link to a file" \
  test "$("$CLI" list src.vaulx | wc -l)" -eq 3
timeout 60 "$CLI" encrypt src/pipe src/file.txt -o pipe.vaulx --key-stdin -q <key 2>/dev/null
check "a pipe named as an input is left out without waiting" test $? -eq 0

# A folder link inside the output folder leads nothing outside it.
mkdir -p linkout/out linkout/outside
ln -s "$work/linkout/outside" linkout/out/sub
"$CLI" encrypt src/sub/inner.txt -o linkout/c.vaulx --key-stdin -q <key
"$CLI" decrypt linkout/c.vaulx --to linkout/out --key-stdin -q <key 2>/dev/null
check "a folder link in the output folder: exit 4" test $? -eq 4
check "a folder link in the output folder: nothing outside" test -z "$(ls -A linkout/outside)"

# Hard links are not wiped unless asked.
echo 'shared data' >hl-a
ln hl-a hl-b
"$CLI" wipe hl-a --yes -q 2>ws/err
check "wipe of a hard-linked file exits 1" test $? -eq 1
check "wipe of a hard-linked file leaves the data" test "$(cat hl-b)" = 'shared data' -a -f hl-a
check "wipe names what it did not wipe" grep -q "Not wiped: .*hl-a" ws/err
"$CLI" wipe hl-a --yes --hard-links -q
check "wipe --hard-links wipes it" test $? -eq 0 -a ! -e hl-a -a ! -s hl-b
mkfifo wipe-pipe
timeout 60 "$CLI" wipe wipe-pipe --yes -q 2>/dev/null
check "a wipe that fails exits 1" test $? -eq 1

# Names from a container never reach the terminal raw.
esc=$(printf 'evil\033[31mname')
echo x >"$esc"
"$CLI" encrypt "$esc" -o esc.vaulx --key-stdin -q <key
"$CLI" list esc.vaulx >ws/listed
check "list escapes control characters" grep -q 'evil\\033\[31mname' ws/listed
check "list writes no escape byte" bash -c "! grep -q $'\033' ws/listed"

# An entry that inflates past the size in its header is refused as damaged.
head -c 2000000 /dev/zero >zeros.bin
"$CLI" encrypt zeros.bin -o bomb.vaulx --cipher none -q </dev/null
python3 - bomb.vaulx <<'PY'
import sys
p = sys.argv[1]
b = bytearray(open(p, 'rb').read())
old = b[51:55]
b[51:55] = (1000).to_bytes(4, 'little')
b[2] = (b[2] - sum(old) + sum(b[51:55])) % 256
open(p, 'wb').write(b)
PY
"$CLI" decrypt bomb.vaulx --to bomb-out -q 2>ws/err
check "an inflating entry exits 3" test $? -eq 3
check "an inflating entry writes nothing" test -z "$(find bomb-out -type f 2>/dev/null)"
check "an inflating entry is called damaged" grep -q "damaged" ws/err

# Clear messages for unreadable containers and files that are no containers.
cp blowfish-cbc-ede.vaulx unreadable.vaulx
chmod 000 unreadable.vaulx
if [ "$(id -u)" != 0 ]; then
  "$CLI" list unreadable.vaulx 2>ws/err
  check "an unreadable container says permission denied" grep -qi "permission denied" ws/err
fi
echo 'just text' >notes.txt
"$CLI" encrypt tree/a.txt -o notes.txt --on-exists add --key-stdin -q <key 2>ws/err
check "adding to a file that is no container fails" test $? -eq 1
check "adding to a file that is no container says so" grep -q "is not a container" ws/err
check "the file that is no container is untouched" test "$(cat notes.txt)" = 'just text'

# An output that is an input of the same job is never written over it, and the exit code says
# not everything was done.
mkdir clobber
printf 'first input\n' >clobber/a
printf 'precious, not a container\n' >clobber/a.vaulx
"$CLI" encrypt clobber/a clobber/a.vaulx --per-file --on-exists new --key-stdin -q <key 2>ws/err
check "per-file: an output that is an input exits 4" test $? -eq 4
check "per-file: the input is not written over" \
  test "$(cat clobber/a.vaulx)" = 'precious, not a container'
check "per-file: the refusal names the input and its output" \
  grep -q "clobber/a: not encrypted, its output .*clobber/a.vaulx is an input of this job" ws/err
check "per-file: the other input is encrypted" test -s clobber/a.vaulx.vaulx
printf 'plain text\n' >clobber/f.txt
"$CLI" encrypt clobber/f.txt -o clobber/f.txt --on-exists new --key-stdin -q <key 2>ws/err
check "a container over its only input exits 4" test $? -eq 4
check "a container over its only input leaves it" test "$(cat clobber/f.txt)" = 'plain text'
check "a container over its only input says so" \
  grep -q "f.txt: not encrypted, it is .*f.txt, the output of this job" ws/err
printf 'another\n' >clobber/g.txt
"$CLI" encrypt clobber/f.txt clobber/g.txt -o clobber/f.txt --on-exists new --key-stdin -q \
  <key 2>ws/err
check "a new container over one of its inputs exits 4" test $? -eq 4
check "a new container over one of its inputs leaves it" test "$(cat clobber/f.txt)" = 'plain text'
check "a new container over one of its inputs names the others too" \
  grep -q "g.txt: not encrypted, its output .*f.txt is an input of this job" ws/err

# Two entries restored to one name: the first stays, the second is not restored (exit 4).
mkdir -p twice/a twice/b
printf 'from a\n' >twice/a/x.txt
printf 'from b\n' >twice/b/x.txt
"$CLI" encrypt twice/a/x.txt -o twice-a.vaulx --key-stdin -q <key
"$CLI" encrypt twice/b/x.txt -o twice-b.vaulx --key-stdin -q <key
"$CLI" decrypt twice-a.vaulx twice-b.vaulx --to twice-out --restore none --overwrite always \
  --key-stdin -q <key 2>ws/err
check "two entries to one name exit 4" test $? -eq 4
check "the first of two entries to one name stays" test "$(cat twice-out/x.txt)" = 'from a'
check "the second of two entries to one name is named" \
  grep -q "x.txt: not restored, .*twice-out/x.txt was written by an earlier entry" ws/err

# An enciphered entry longer than its header says: verify and decrypt both exit 3, and nothing
# is written; compressed or stored.
seq 1 30000 >long.txt
for form in stored compressed; do
  flag=; [ $form = stored ] && flag=--no-compress
  "$CLI" encrypt long.txt -o "long-$form.vaulx" $flag --key-stdin -q <key
  python3 - "long-$form.vaulx" <<'PY'
import sys
p = sys.argv[1]
b = bytearray(open(p, 'rb').read())
old = b[51:55]
b[51:55] = (10).to_bytes(4, 'little')
b[2] = (b[2] - sum(old) + sum(b[51:55])) % 256
open(p, 'wb').write(b)
PY
  "$CLI" verify "long-$form.vaulx" --key-stdin <key >ws/verified 2>ws/err
  check "$form, longer than stated: verify exits 3" test $? -eq 3
  check "$form, longer than stated: verify says FAILED" grep -q "^FAILED" ws/verified
  "$CLI" decrypt "long-$form.vaulx" --to "long-out-$form" --key-stdin -q <key 2>ws/err
  check "$form, longer than stated: decrypt exits 3" test $? -eq 3
  check "$form, longer than stated: decrypt writes nothing" \
    test -z "$(find "long-out-$form" -type f 2>/dev/null)"
done

# A wrong key leaves no empty folder the job made, and keeps the ones that were there.
mkdir -p nest/one/two nest/three kept-out/already
printf 'x\n' >nest/one/two/x.txt
printf 'y\n' >nest/three/y.txt
"$CLI" encrypt nest --recurse -o nest.vaulx --key-stdin -q <key
"$CLI" decrypt nest.vaulx --to kept-out --restore maximal --key-stdin -q <badkey 2>/dev/null
check "a wrong key exits 3 (folders)" test $? -eq 3
check "a wrong key leaves no folder it made" test "$(ls -A kept-out)" = already
"$CLI" decrypt nest.vaulx --to new-out --key-stdin -q <badkey 2>/dev/null
check "a wrong key leaves no output folder it made" test ! -e new-out

# Settings move between machines: export on one store, import on a fresh one.
branch='HKEY_CURRENT_USER\Software\Holmcrest\Vaultine\CurrentVersion'
store_a=$work/machine-a store_b=$work/machine-b
XDG_CONFIG_HOME=$store_a "$CLI" settings export empty.reg 2>ws/err
check "exporting an empty store fails" test $? -eq 1
check "exporting an empty store says so" grep -q "no stored settings" ws/err
check "exporting an empty store writes nothing" test ! -e empty.reg
printf 'REGEDIT4\r\n\r\n[%s\\General]\r\n"LogFile"="/home/ana/VAULX.LOG"\r\n\r\n[%s\\Wipe]\r\n"Wipe Passes"=dword:00000007\r\n\r\n[%s\\Passwords]\r\n"DES  ECB"="0011223344556677"\r\n\r\n' \
  "$branch" "$branch" "$branch" >seed.reg
XDG_CONFIG_HOME=$store_a "$CLI" settings import seed.reg 2>ws/err
check "importing into an empty store succeeds" test $? -eq 0
check "the import says what it took" grep -q "imported: 3 value(s)" ws/err
XDG_CONFIG_HOME=$store_a "$CLI" settings export keys.reg
check "a keys export succeeds" test $? -eq 0
check "a keys export holds only the keys" test "$(grep -c '^\[' keys.reg)" -eq 1 -a \
  "$(grep -c 'Passwords\]' keys.reg)" -eq 1
XDG_CONFIG_HOME=$store_a "$CLI" settings export all.reg --all
check "a full export holds every section" test "$(grep -c '^\[' all.reg)" -eq 3
XDG_CONFIG_HOME=$store_b "$CLI" settings import all.reg 2>/dev/null
check "importing on a fresh store succeeds" test $? -eq 0
XDG_CONFIG_HOME=$store_b "$CLI" settings export again.reg --all
check "the fresh store exports what it imported" cmp -s all.reg again.reg
store_file=$store_b/Holmcrest/Vaultine/registry.reg
cp "$store_file" store-before
head -c 120 all.reg >cut.reg
XDG_CONFIG_HOME=$store_b "$CLI" settings import cut.reg 2>ws/err
check "a cut import file is refused" test $? -eq 1
check "a cut import file is called incomplete" grep -q "incomplete; nothing was imported" ws/err
echo 'PATH=/usr/bin' >notreg.reg
XDG_CONFIG_HOME=$store_b "$CLI" settings import notreg.reg 2>ws/err
check "a file that is no export is refused" test $? -eq 1
check "a file that is no export is called so" grep -q "is not a registry export file" ws/err
check "refused imports leave the store as it was" cmp -s store-before "$store_file"
printf 'REGEDIT4\r\n\r\n[%s\\Wipe]\r\n"Wipe Passes"=dword:00000063\r\n\r\n' "$branch" >range.reg
XDG_CONFIG_HOME=$store_b "$CLI" settings import range.reg 2>ws/err
check "an out-of-range number is taken as its default" test $? -eq 0 -a \
  "$(grep -c '"Wipe Passes"=dword:00000005' "$store_file")" -eq 1
check "an out-of-range number is named" grep -q "Wipe Passes = 99 is out of range" ws/err
"$CLI" settings export 2>/dev/null
check "export without a file is a usage error" test $? -eq 2

# The stub shows a name as the tool does, control characters escaped, and exits as the tool does
# on a payload cut inside an entry.
mkdir -p odd
printf 'x' >"odd/$(printf 'bell\aend').txt"
"$CLI" encrypt odd --recurse -o odd.vaulx --sfx --key-stdin -q <key
check "sfx: a control character in a name is escaped in its list" \
  bash -c "./odd.vaulx.run --list | grep -q 'bell\\\\007end.txt'"
check "sfx: a control character in a name is escaped when verifying" \
  bash -c "./odd.vaulx.run --verify --key-stdin <key | grep -q 'bell\\\\007end.txt'"
head -c -10 self.vaulx.run >cut.vaulx.run
chmod +x cut.vaulx.run
./cut.vaulx.run --verify --key-stdin <key >/dev/null 2>ws/stub-err
stub=$?
"$CLI" verify cut.vaulx.run --key-stdin <key >/dev/null 2>ws/err
check "sfx: a cut payload exits as the tool's verify does (3)" test "$stub" -eq 3 -a $? -eq 3
for who in stub-err err; do
  check "$who: a cut payload is called cut short, not an error number 0" \
    bash -c "grep -q 'cut short' ws/$who && ! grep -q 'errno 0' ws/$who"
done
# Cut inside an entry's data rather than in the end marker.
head -c $((169472 + 5000)) self.vaulx.run >cut-data.vaulx.run
chmod +x cut-data.vaulx.run
./cut-data.vaulx.run --to out-cut --key-stdin -q <key 2>ws/stub-err
check "sfx: a payload cut inside the data exits 3" test $? -eq 3
check "sfx: a payload cut inside the data is called cut short" grep -q 'cut short' ws/stub-err

# A filter chooses among the files of folders: with a file named directly it is refused.
"$CLI" encrypt tree/a.txt -o filtered.vaulx --filter '*.txt' --key-stdin -q <key 2>ws/err
check "--filter with a file named directly is a usage error" test $? -eq 2 -a ! -e filtered.vaulx
check "--filter with a file named directly says why" grep -q "is named directly" ws/err
"$CLI" encrypt tree --recurse -o filtered.vaulx --filter '*.txt' --key-stdin -q <key
check "--filter takes the matching files of a folder" test "$("$CLI" list filtered.vaulx | wc -l)" -eq 2

# A running tool that waits for its key may leave no core file: the limit is zero, for good.
mkfifo waitkey
exec 7<>waitkey
"$CLI" verify blowfish-cbc-ede.vaulx --key-fd 7 >/dev/null 2>&1 &
waiting=$!
for _ in $(seq 50); do grep -q 'Max core file size' "/proc/$waiting/limits" 2>/dev/null && break; sleep 0.1; done
check "the tool makes no core file" test "$(awk '/Max core file size/ {print $5 "/" $6}' "/proc/$waiting/limits")" = 0/0
cat key >&7
wait "$waiting"
check "the tool that waited for its key goes on with it" test $? -eq 0
exec 7>&-

# An export never replaces the store, a pipe or a device, and is for its owner alone.
cp "$store_file" store-before
XDG_CONFIG_HOME=$store_b "$CLI" settings export "$store_file" 2>ws/err
check "export onto the store is refused" test $? -eq 1
check "export onto the store says so" grep -q "is the settings store itself" ws/err
ln -s "$store_file" store-link.reg
XDG_CONFIG_HOME=$store_b "$CLI" settings export store-link.reg --all 2>ws/err
check "export onto a link to the store is refused" test $? -eq 1
check "refused exports leave the store as it was" cmp -s store-before "$store_file"
mkfifo export.fifo
XDG_CONFIG_HOME=$store_b "$CLI" settings export export.fifo 2>ws/err
check "export onto a pipe is refused" test $? -eq 1 -a -p export.fifo
check "export onto a pipe says why" grep -q "not a regular file" ws/err
(umask 022 && XDG_CONFIG_HOME=$store_b "$CLI" settings export private.reg --all 2>/dev/null)
check "an export is written 0600" test "$(stat -c %a private.reg)" = 600

# Import: the login password that comes with a file is named; what cannot be one is refused.
printf 'REGEDIT4\r\n\r\n[%s\\Passwords]\r\n"Login Key"="%s"\r\n' "$branch" \
  0123456789ABCDEF0123456789ABCDEF >login.reg
XDG_CONFIG_HOME=$store_b "$CLI" settings import login.reg 2>ws/err
check "a login check value imports" test $? -eq 0
check "the import says the login password changed" \
  grep -q "^The login password is now the one of the imported file.$" ws/err
check "import messages break lines, not print them as codes" test "$(grep -c '\\012' ws/err)" -eq 0
cp "$store_file" store-before
bad_import() { # bad_import NAME FILE WORDS: refused with exit 1, says WORDS, store unchanged
  XDG_CONFIG_HOME=$store_b "$CLI" settings import "$2" 2>ws/err
  check "$1: refused" test $? -eq 1
  check "$1: says why" grep -q -e "$3" ws/err
  check "$1: store as it was" cmp -s store-before "$store_file"
}
for value in '' 0123 0123456789ABCDEF0123456789ABCDEG; do
  printf 'REGEDIT4\r\n\r\n[%s\\Passwords]\r\n"Login Key"="%s"\r\n' "$branch" "$value" >badlogin.reg
  bad_import "login check value '$value'" badlogin.reg "not a stored key or login check value"
done
printf 'REGEDIT4\r\n\r\n[%s\\Passwords]\r\n"BF   CBC"="0011223344556677"\r\n' "$branch" >badkey.reg
bad_import "a protected key of the wrong length" badkey.reg "BF   CBC a value that is not"
printf 'REGEDIT4\r\n\r\n[%s\\General]\r\n"LogFile"="/tmp/a\0/b"\r\n' "$branch" >nul.reg
bad_import "a NUL inside a text" nul.reg "NUL character"
{ printf 'REGEDIT4\r\n\r\n[%s\\General]\r\n"LogFile"="/x"\r\n' "$branch"
  head -c 2000000 /dev/zero | tr '\0' '\n'; } >huge.reg
bad_import "a file over 1 MiB" huge.reg "larger than 1048576 bytes"
printf 'REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Other]\r\n"x"=dword:00000001\r\n' >other.reg
bad_import "a file with no setting of this program" other.reg "holds no settings of this program"
check "nothing of this program is no success" test "$(grep -c 'imported: 0' ws/err)" -eq 0

# Adding under a key that does not open the entries already there is refused unless asked for.
echo 'another key' >key2
"$CLI" encrypt tree/a.txt -o twokeys.vaulx --key-stdin -q <key
cp twokeys.vaulx twokeys-before
"$CLI" encrypt tree/sub/deeper/c.txt -o twokeys.vaulx --on-exists add --key-stdin -q <key2 2>ws/err
check "adding under another key is refused" test $? -eq 1
check "the refusal names the container and the way on" \
  bash -c "grep -q 'does not open the files already in' ws/err && grep -q -- '--mixed-keys' ws/err"
check "a refused add leaves the container as it was" cmp -s twokeys-before twokeys.vaulx
"$CLI" encrypt tree/sub/deeper/c.txt -o twokeys.vaulx --on-exists add --key-stdin -q <key
check "adding under the same key is not asked" test $? -eq 0 -a "$("$CLI" list twokeys.vaulx | wc -l)" -eq 2
"$CLI" encrypt tree/sub/b.bin -o twokeys.vaulx --on-exists add --mixed-keys --key-stdin -q <key2
check "--mixed-keys adds under another key" test $? -eq 0 -a "$("$CLI" list twokeys.vaulx | wc -l)" -eq 3

# Adding to a self-extracting file keeps its stub, its execute bit and its name.
"$CLI" encrypt tree/a.txt -o keep.run --sfx --key-stdin -q <key
head -c 169472 keep.run >keep-stub
"$CLI" encrypt tree/sub/deeper/c.txt -o keep.run --on-exists add --key-stdin -q <key
check "adding to a self-extracting file keeps it executable" test $? -eq 0 -a -x keep.run -a ! -e keep.run.run
check "adding to a self-extracting file keeps its stub" cmp -s keep-stub <(head -c 169472 keep.run)
./keep.run --to out-keep --restore none --key-stdin -q <key
check "the self-extracting file still extracts everything" \
  bash -c "cmp -s tree/a.txt out-keep/a.txt && cmp -s tree/sub/deeper/c.txt out-keep/c.txt"
# Names: stored with backslashes, in Windows-1252 where reading gives it back, else UTF-8; every
# name that can come back does, and the ones that cannot are left out by name (exit 4).
cd "$work"
mkdir -p names/sub
for n in plain.txt 'café.txt' '€ 5.txt' '日本.txt' '🔑.txt' 'Ã©.txt'; do
  printf '%s\n' "$n" >"names/sub/$n"
done
cp -r names names-expected
printf x >'names/sub/a\b.txt'
printf x >"names/sub/$(printf 'caf\351.txt')"
"$CLI" encrypt names --recurse -o names.vaulx --cipher blowfish --key-stdin -q <key 2>names.err
check "names: leaving names out ends with exit 4" test $? -eq 4
check "names: the backslash is named" grep -qF 'sub/a\b.txt: left out, its name holds a backslash' names.err
check "names: the name that is not UTF-8 is named, its odd byte escaped" \
  grep -qF 'sub/caf\351.txt: left out, its name is not UTF-8' names.err
python3 "$FORMAT" names names.vaulx >names.hex
check "names: the independent reader reads six entries" test "$(wc -l <names.hex)" -eq 6
check "names: separators are backslashes" bash -c "! grep -q '^\(..\)*2f' names.hex"
# "\sub\café.txt" with é as the Windows-1252 byte E9, and the euro sign as 80.
check "names: Windows-1252 where it reads back" grep -q '5c7375625c636166e92e747874$' names.hex
check "names: the euro sign as its Windows-1252 byte" grep -q '5c7375625c8020352e747874$' names.hex
check "names: UTF-8 where Windows-1252 bytes would read as UTF-8" \
  grep -q '5c7375625cc383c2a92e747874$' names.hex
check "names: UTF-8 outside Windows-1252" grep -q '5c7375625ce697a5e69cac2e747874$' names.hex
"$CLI" decrypt names.vaulx --to out-names --key-stdin -q <key
check "names: decrypt exit 0" test $? -eq 0
check "names: every name back byte for byte" diff -r names-expected/sub out-names/sub
check "names: list shows the names decrypting gives" \
  bash -c "'$CLI' list names.vaulx | grep -qF '$work/names/sub/café.txt'"
"$CLI" list --json names.vaulx >names.json
check "names: list --json is valid UTF-8 JSON" python3 -c \
  'import json, sys; e = json.loads(open(sys.argv[1], "rb").read().decode("utf-8")); assert len(e) == 6' \
  names.json
check "names: --only takes a name as listed" bash -c \
  "'$CLI' decrypt names.vaulx --only '$work/names/sub/€ 5.txt' --restore none --to out-only --key-stdin -q <key &&
   test \"\$(ls out-only)\" = '€ 5.txt'"
{ head -c 169472 self.vaulx.run; cat names.vaulx; } >names.run
chmod +x names.run
check "names: the stub verifies under the names decrypting gives" \
  bash -c "./names.run --verify --key-stdin <key | grep -qF 'ok      $work/names/sub/café.txt'"

# Entries whose names no file can have are refused one by one, with a line; the rest is restored
# and the job ends with exit 4: by the tool and by the Linux stub.
hex() { printf '%s' "$1" | od -An -v -tx1 | tr -d ' \n'; }
python3 "$FORMAT" write badnames.vaulx ":empty" "5c5c5c:separators" "2f2f:separators" \
  "610062:zero" "$(hex "$(head -c 300 /dev/zero | tr '\0' n)"):long" \
  "645c$(head -c 65000 /dev/zero | tr '\0' n | od -An -v -tx1 | tr -d ' \n'):huge" \
  "2e2e:dots" "$(hex ok.txt):good"
"$CLI" decrypt badnames.vaulx --to out-badnames -q 2>badnames.err
check "bad names: the job goes on and ends with exit 4" test $? -eq 4
check "bad names: the last entry is restored" test "$(cat out-badnames/ok.txt)" = good
check "bad names: each refused with a line" \
  test "$(grep -c 'not restored, no file can have that name' badnames.err)" -eq 6 -a \
  "$(grep -c 'not restored, its name leads out of the output folder' badnames.err)" -eq 1
check "bad names: nothing else written" test "$(find out-badnames | wc -l)" -eq 2
{ head -c 169472 self.vaulx.run; cat badnames.vaulx; } >badnames.run
chmod +x badnames.run
./badnames.run --to out-badsfx -q 2>badsfx.err
check "bad names, Linux stub: the job goes on and ends with exit 4" test $? -eq 4
check "bad names, Linux stub: the last entry is restored" test "$(cat out-badsfx/ok.txt)" = good
check "bad names, Linux stub: each refused with a line" \
  test "$(grep -c 'not restored, no file can have that name' badsfx.err)" -eq 6 -a \
  "$(grep -c 'not restored, its name leads out of the output folder' badsfx.err)" -eq 1

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
