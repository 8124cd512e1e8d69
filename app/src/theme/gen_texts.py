#!/usr/bin/env python3
"""Turns texts.tsv (id, name, English, Russian) into the UI text table: the constant arrays
and `enum class Text`, whose enumerators are the names with the ids as their values.

Checks that the ids are dense from 0, that every name is a unique snake_case word, that no
text is empty and that each length fits its field (8 bits for English, 16 bits for Russian),
so a bad edit fails the build.
Usage: gen_texts.py texts.tsv out.inc out_ids.hpp
"""
import re
import sys

# C++ keywords cannot name an enumerator.
CPP_KEYWORDS = set(
    "alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t char16_t char32_t "
    "class compl concept const consteval constexpr constinit const_cast continue co_await co_return co_yield "
    "decltype default delete do double dynamic_cast else enum explicit export extern false float for friend "
    "goto if inline int long mutable namespace new noexcept not not_eq nullptr operator or or_eq private "
    "protected public register reinterpret_cast requires return short signed sizeof static static_assert "
    "static_cast struct switch template this thread_local throw true try typedef typeid typename union "
    "unsigned using virtual void volatile wchar_t while xor xor_eq".split())


def literal(text: str) -> str:
    out = []
    for b in text.encode("utf-8"):
        if 0x20 <= b < 0x7F and b not in (ord('"'), ord("\\"), ord("?")):
            out.append(chr(b))
        else:
            out.append("\\%03o" % b)  # octal escapes never swallow the next character
    return '"' + "".join(out) + '"'


def main() -> int:
    src, dst, ids_dst = sys.argv[1], sys.argv[2], sys.argv[3]
    rows = []
    names = []
    with open(src, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            parts = line.split("\t")
            if len(parts) != 4:
                sys.exit(f"{src}:{number}: expected id, name, English and Russian separated by tabs")
            ident, name, en, ru = parts
            if int(ident) != len(rows):
                sys.exit(f"{src}:{number}: id {ident} out of order, expected {len(rows)}")
            if not re.fullmatch(r"[a-z][a-z0-9_]*", name) or name in CPP_KEYWORDS:
                sys.exit(f"{src}:{number}: name {name!r} is not a snake_case word outside the C++ keywords")
            if name in names:
                sys.exit(f"{src}:{number}: name {name} is used twice")
            names.append(name)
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

    ids = ["// Generated from texts.tsv by gen_texts.py; edit the table, not this file.",
           "#pragma once", "", "#include <cstdint>", "", "namespace tarlumen::app::theme {", "",
           "// The UI texts by name; the value is the text's id in the table.",
           "enum class Text : std::uint16_t {"]
    for ident, name in enumerate(names):
        ids.append(f"  {name} = {ident},")
    ids += ["};", "", f"inline constexpr std::uint16_t kTextIdCount = {len(names)};", "",
            "}  // namespace tarlumen::app::theme", ""]
    with open(ids_dst, "w", encoding="utf-8") as f:
        f.write("\n".join(ids))
    return 0


if __name__ == "__main__":
    sys.exit(main())
