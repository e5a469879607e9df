#!/usr/bin/env bash
# The desktop program's answers that need no display, and a display that cannot be opened.
# Usage: command_line_test.sh PATH/TO/vaultine
set -u
program=$1
passed=0
failed=0
check() { # check NAME COMMAND...: passes when the command succeeds
  local name=$1
  shift
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $name" >&2; fi
}
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
nodisplay=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)

for word in --help -h; do
  "${nodisplay[@]}" "$program" "$word" >"$out" 2>"$err"
  check "$word exits 0" test $? -eq 0
  check "$word prints the usage" grep -q '^Usage: vaultine \[-p N\] \[--encrypt | --decrypt\] \[FILE\.\.\.\]' "$out"
  check "$word is quiet on stderr" test ! -s "$err"
done
"${nodisplay[@]}" "$program" --version >"$out" 2>"$err"
check "--version exits 0" test $? -eq 0
check "--version prints the version" grep -qx 'Vaultine, Version: 1.0.0005' "$out"

# A server that does not answer: one clear line and exit 1, not Qt's abort.
env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:97 "$program" >"$out" 2>"$err"
rc=$?
check "an unreachable display exits 1 (got $rc)" test $rc -eq 1
check "an unreachable display says so in one line" test "$(wc -l <"$err")" -eq 1
check "the line names the display" grep -q 'cannot open the display :97' "$err"
check "no advice to reinstall" sh -c "! grep -q Reinstalling '$err'"

"${nodisplay[@]}" "$program" >"$out" 2>"$err"
check "no display at all exits 1" test $? -eq 1

echo "$passed passed, $failed failed"
test "$failed" -eq 0
