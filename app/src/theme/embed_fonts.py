#!/usr/bin/env python3
"""Writes the font files as constant byte arrays into one C++ source file.

usage: embed_fonts.py OUT.cpp NAME=PATH...
Each NAME becomes `extern const unsigned char NAME[]` plus `NAME_size`.
"""
import sys


def main() -> int:
    out = sys.argv[1]
    lines = ["// Generated at build time from the installed font files. Do not edit.",
             "#include <cstddef>", "", "namespace tarlumen::app::theme::embedded {", ""]
    for arg in sys.argv[2:]:
        name, path = arg.split("=", 1)
        with open(path, "rb") as f:
            data = f.read()
        lines.append(f"extern const unsigned char {name}[] = {{")
        for i in range(0, len(data), 40):
            lines.append(",".join(str(b) for b in data[i:i + 40]) + ",")
        lines.append("};")
        lines.append(f"extern const std::size_t {name}_size = {len(data)};")
        lines.append("")
    lines.append("}  // namespace tarlumen::app::theme::embedded")
    with open(out, "w", encoding="ascii") as f:
        f.write("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
