#!/usr/bin/env python3
"""Check the string table res/strings.txt.

Each line is a comment ('#' first), blank, or NUMBER<TAB>TEXT. The checks:

- the line form: a decimal number without leading zeros, one TAB, a non-empty text
  that holds no further TAB and no carriage return;
- numbers start at 1001, are unique and ascending;
- 2581 (the user aborted a job) has no text and must not appear;
- every backslash escape is one of \\n \\r \\t \\\\ \\" or an octal \\000 to \\377;
- every printf conversion is well formed: '%' [flags -+#0] [width] [.precision]
  [length l or h] and one of d i u x X c s, or '%%'. The blank flag is not taken,
  so that a lone '%' before a blank ("100 % done") counts as a fault.

Usage: check_strings.py [FILE]     (default: res/strings.txt of this repository)
       check_strings.py --self-test
Exit status 0 when the file passes, 1 when it has faults, 2 on usage errors.
"""

import os
import re
import sys

FIRST_NUMBER = 1001
TEXTLESS_NUMBERS = {2581}

_NUMBER = re.compile(r"[1-9][0-9]*")
_SIMPLE_ESCAPES = {"n": "\n", "r": "\r", "t": "\t", "\\": "\\", '"': '"'}
_CONVERSION = re.compile(
    r"%(?P<flags>[-+#0]*)(?P<width>[0-9]*)(?:\.(?P<precision>[0-9]+))?"
    r"(?P<length>l|h)?(?P<conv>[diuxXcs%])"
)
_INTEGER_CONVERSIONS = set("diuxX")


def decode_escapes(text):
    """Return (decoded text, list of problems) for the escapes of one text."""
    out = []
    problems = []
    i = 0
    while i < len(text):
        ch = text[i]
        if ch != "\\":
            out.append(ch)
            i += 1
            continue
        if i + 1 >= len(text):
            problems.append("backslash at the end of the text")
            break
        nxt = text[i + 1]
        if nxt in _SIMPLE_ESCAPES:
            out.append(_SIMPLE_ESCAPES[nxt])
            i += 2
            continue
        octal = text[i + 1 : i + 4]
        if re.fullmatch(r"[0-3][0-7][0-7]", octal):
            out.append(chr(int(octal, 8)))
            i += 4
            continue
        problems.append(f"invalid escape '\\{nxt}' at column {i + 1}")
        i += 2
    return "".join(out), problems


def check_conversions(text):
    """Return a list of problems with the printf conversions of a decoded text."""
    problems = []
    i = 0
    while True:
        i = text.find("%", i)
        if i < 0:
            return problems
        m = _CONVERSION.match(text, i)
        if not m:
            rest = text[i : i + 6]
            problems.append(f"malformed conversion {rest!r}")
            i += 1
            continue
        conv = m.group("conv")
        token = m.group(0)
        if conv == "%":
            if token != "%%":
                problems.append(f"malformed conversion {token!r}")
        elif m.group("length") and conv not in _INTEGER_CONVERSIONS:
            problems.append(f"length modifier with %{conv} in {token!r}")
        elif m.group("precision") is not None and conv == "c":
            problems.append(f"precision with %c in {token!r}")
        i = m.end()


def check_lines(lines):
    """Check the lines of a string table; return a list of (line number, message)."""
    faults = []
    seen = {}
    previous = None
    for lineno, raw in enumerate(lines, 1):
        line = raw[:-1] if raw.endswith("\n") else raw
        if line == "" or line.startswith("#"):
            continue
        if "\r" in line:
            faults.append((lineno, "carriage return in the line"))
            continue
        number_text, tab, text = line.partition("\t")
        if not tab:
            faults.append((lineno, "no TAB between number and text"))
            continue
        if not _NUMBER.fullmatch(number_text):
            faults.append((lineno, f"bad number {number_text!r}"))
            continue
        number = int(number_text)
        if text == "":
            faults.append((lineno, f"{number} has an empty text"))
        if "\t" in text:
            faults.append((lineno, f"{number}: more than one TAB (write a TAB in a text as \\t)"))
        if number < FIRST_NUMBER:
            faults.append((lineno, f"{number} is below {FIRST_NUMBER}"))
        if number in TEXTLESS_NUMBERS:
            faults.append((lineno, f"{number} must have no text"))
        if number in seen:
            faults.append((lineno, f"{number} already used on line {seen[number]}"))
        else:
            seen[number] = lineno
        if previous is not None and number <= previous:
            faults.append((lineno, f"{number} is not above the number before it ({previous})"))
        previous = number
        decoded, problems = decode_escapes(text)
        for p in problems:
            faults.append((lineno, f"{number}: {p}"))
        for p in check_conversions(decoded):
            faults.append((lineno, f"{number}: {p}"))
    return faults


def self_test():
    """Run the checks on known good and bad samples; return the number of failures."""
    good = [
        "# comment\n",
        "\n",
        "1001\tVaultine\n",
        "1002\tTrailing blanks  \n",
        "1003\tLog Files (*.LOG)\\000*.log\\000All Files (*.*)\\000*.*\n",
        "1004\t%s..\\\\%s\n",
        "1005\t%s : GetFileSize() failed  with errno %ld\n",
        "1006\tTime: %02d:%02d:%02d elapsed \n",
        "1007\t%s, Ratio: %d.%d%%\n",
        "1008\t%-8s %08X %2d%2d%02d%02d %04ld %c %u %x %lu %10lu %8s\n",
        "1009\tsent using %s\\r\\n\\t\\\"q\\\"\\377\n",
        "1010\tno final line end",
    ]
    bad = {
        "no tab": ["1001 Vaultine\n"],
        "two tabs": ["1001\t\tVaultine\n"],
        "tab in text": ["1001\tA\tB\n"],
        "leading zero": ["01001\tVaultine\n"],
        "not a number": ["10a1\tVaultine\n"],
        "empty text": ["1001\t\n"],
        "below first": ["1000\tVaultine\n"],
        "textless number": ["2581\tAbort\n"],
        "duplicate": ["1001\tA\n", "1001\tB\n"],
        "unsorted": ["1002\tA\n", "1001\tB\n"],
        "carriage return": ["1001\tVaultine\r\n"],
        "bad escape": ["1001\tC:\\Work\n"],
        "octal too big": ["1001\t\\400\n"],
        "short octal": ["1001\t\\0\n"],
        "trailing backslash": ["1001\tend\\\n"],
        "bare percent": ["1001\t100 % done\n"],
        "percent at end": ["1001\tratio %\n"],
        "unknown conversion": ["1001\t%y\n"],
        "long string": ["1001\t%ls\n"],
        "flagged percent": ["1001\t%5%\n"],
    }
    failures = 0
    faults = check_lines(good)
    if faults:
        failures += 1
        print(f"self-test: good sample rejected: {faults}")
    for name, lines in bad.items():
        if not check_lines(lines):
            failures += 1
            print(f"self-test: bad sample '{name}' accepted")
    print("self-test:", "failed" if failures else "passed")
    return failures


def main(argv):
    if len(argv) > 2:
        print(__doc__)
        return 2
    if len(argv) == 2 and argv[1] == "--self-test":
        return 1 if self_test() else 0
    if len(argv) == 2:
        path = argv[1]
    else:
        root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
        path = os.path.join(root, "res", "strings.txt")
    try:
        with open(path, encoding="utf-8", newline="") as f:
            lines = f.readlines()
    except (OSError, UnicodeDecodeError) as e:
        print(f"{path}: {e}")
        return 1
    faults = check_lines(lines)
    for lineno, message in faults:
        print(f"{path}:{lineno}: {message}")
    if faults:
        print(f"{path}: {len(faults)} fault(s)")
        return 1
    count = sum(1 for l in lines if l.strip() and not l.startswith("#"))
    print(f"{path}: {count} texts, no faults")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
