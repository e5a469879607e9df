#!/usr/bin/env bash
# Runs the built command-line tool as a user would, and the self-extracting files it makes.
# Usage: cli_test.sh PATH/TO/vaultine-cli
set -u
CLI=$1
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
      "$CLI" encrypt tree --recurse -o "$tag.vaulx" --cipher $cipher --mode $mode --order $order \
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
check "sfx: output is executable" test -x self.vaulx.exe
check "sfx: entries start at 169472" bash -c "[ \"\$(od -An -tx1 -j169475 -N4 self.vaulx.exe | tr -d ' ')\" = 37190710 ]"
./self.vaulx.exe --to out-sfx --key-stdin -q <key
check "sfx: runs and restores" test $? -eq 0
check "sfx: tree restored byte for byte" diff -r tree/sub out-sfx/tree/sub
check "sfx: list reads it" test "$("$CLI" list self.vaulx.exe | wc -l)" -eq 4
"$CLI" decrypt self.vaulx.exe --to out-sfx2 --key-stdin -q <key
check "sfx: decrypt reads it" diff -r tree/sub out-sfx2/tree/sub
check "sfx: its own list" test "$(./self.vaulx.exe --list | wc -l)" -eq 4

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

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
