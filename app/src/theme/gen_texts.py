#!/usr/bin/env python3
"""Turns texts.tsv (id, English, Russian) into the constant arrays of the UI text table.

Checks that the ids are dense from 0, that no text is empty and that each length fits its
field (8 bits for English, 16 bits for Russian), so a bad edit fails the build.
Usage: gen_texts.py texts.tsv out.inc
"""
import sys


def literal(text: str) -> str:
    out = []
    for b in text.encode("utf-8"):
        if 0x20 <= b < 0x7F and b not in (ord('"'), ord("\\"), ord("?")):
            out.append(chr(b))
        else:
            out.append("\\%03o" % b)  # octal escapes never swallow the next character
    return '"' + "".join(out) + '"'


def main() -> int:
    src, dst = sys.argv[1], sys.argv[2]
    rows = []
    with open(src, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            parts = line.split("\t")
            if len(parts) != 3:
                sys.exit(f"{src}:{number}: expected id, English and Russian separated by tabs")
            ident, en, ru = parts
            if int(ident) != len(rows):
                sys.exit(f"{src}:{number}: id {ident} out of order, expected {len(rows)}")
            if not en or not ru:
                sys.exit(f"{src}:{number}: empty text")
            if len(en.encode()) > 0xFF or len(ru.encode()) > 0xFFFF:
                sys.exit(f"{src}:{number}: text too long for its length field")
            rows.append((en, ru))

    lines = ["// Generated from texts.tsv by gen_texts.py; edit the table, not this file.", ""]
    lines.append(f"inline constexpr std::size_t kTextCount = {len(rows)};")
    for name, column, span in (("English", 0, "EnglishSpan"), ("Russian", 1, "RussianSpan")):
        lines.append(f"inline constexpr char k{name}Bytes[] =")
        for row in rows:
            lines.append("    " + literal(row[column]))
        lines.append("    ;")
        lines.append(f"inline constexpr {span} k{name}[kTextCount] = {{")
        offset = 0
        for row in rows:
            size = len(row[column].encode())
            lines.append(f"    {{{offset}, {size}}},")
            offset += size
        lines.append("};")
        lines.append("")
    with open(dst, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main())
