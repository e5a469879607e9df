#!/usr/bin/env python3
"""Writes the manual page of vaultine-cli from the README's "## vaultine-cli" section, so the
text lives in one place.

Usage: readme_to_man.py README.md VERSION OUTPUT
Within the section, "### NAME" and the other "###" headings become .SH headings, fenced blocks
become unfilled text, "`term`\n: text" definitions become tagged paragraphs, and Markdown tables
become one tagged paragraph a row. Inline `code` is set in bold.
"""
import re
import sys
from pathlib import Path


def escape(text):
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return re.sub(r"^([.'])", r"\\&\1", text)


def inline(text):
    text = escape(text)
    text = re.sub(r"`([^`]*)`", r"\\fB\1\\fR", text)
    return re.sub(r"\*\*([^*]*)\*\*", r"\\fB\1\\fR", text)


def section(readme):
    lines = readme.split("\n")
    start = lines.index("## vaultine-cli") + 1
    end = next((i for i in range(start, len(lines)) if re.match(r"^## ", lines[i])), len(lines))
    return lines[start:end]


def convert(lines, version):
    out = [f'.TH VAULTINE\\-CLI 1 "" "Vaultine {version}" "User Commands"']
    i = 0
    paragraph = []

    def flush():
        if paragraph:
            out.append(inline(" ".join(paragraph)))
            paragraph.clear()

    while i < len(lines):
        line = lines[i]
        if line.startswith("### "):
            flush()
            out.append(".SH " + escape(line[4:].strip()))
        elif line.startswith("```"):
            flush()
            out.append(".PP\n.nf")
            i += 1
            while i < len(lines) and not lines[i].startswith("```"):
                out.append(escape(lines[i]))
                i += 1
            out.append(".fi")
        elif line.startswith("|"):
            flush()
            rows = []
            while i < len(lines) and lines[i].startswith("|"):
                cells = [c.strip() for c in lines[i].strip("|").split("|")]
                if not all(re.fullmatch(r"-+", c) for c in cells):
                    rows.append(cells)
                i += 1
            for cells in rows[1:]:
                out.append(".TP\n" + inline(cells[0]) + "\n" + inline(" ".join(cells[1:])))
            continue
        elif i + 1 < len(lines) and lines[i + 1].startswith(": "):
            flush()
            out.append(".TP\n" + inline(line.strip()))
            i += 1
            body = [lines[i][2:].strip()]
            while i + 1 < len(lines) and lines[i + 1].startswith("  "):
                i += 1
                body.append(lines[i].strip())
            out.append(inline(" ".join(body)))
        elif not line.strip():
            flush()
            if out[-1] not in (".PP",) and not out[-1].startswith(".SH"):
                out.append(".PP")
        else:
            paragraph.append(line.strip())
        i += 1
    flush()
    return "\n".join(out) + "\n"


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    readme, version, output = sys.argv[1:]
    Path(output).write_text(convert(section(Path(readme).read_text()), version))


if __name__ == "__main__":
    main()
