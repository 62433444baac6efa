#!/usr/bin/env python3
"""Finds the coroutine form that GCC 12 miscompiles: a co_await inside the parenthesised head of
an if, while or for (core/compute/asio.h states the rule). Prints each place as path:line and
exits 1 when there is one; exits 0 when the tree is clean.

Usage: coroutine_rules.py FOLDER...  (the C++ sources below each folder are read)
"""
import pathlib
import re
import sys

SUFFIXES = {".cpp", ".h", ".hpp", ".cc", ".ipp"}
HEAD = re.compile(r"\b(if|while|for)\s*(constexpr\s*)?\(")
AWAIT = re.compile(r"\bco_await\b")
RAW_STRING = re.compile(r'R"([^()\\\s]{0,16})\(')


def blank(text, start, end):
    """The text with [start, end) replaced by spaces, line breaks kept."""
    return text[:start] + re.sub(r"[^\n]", " ", text[start:end]) + text[end:]


def code_only(text):
    """Comments, string and character literals blanked out, so that only code is searched."""
    i = 0
    while i < len(text):
        c = text[i]
        if text.startswith("//", i):
            end = text.find("\n", i)
            end = len(text) if end < 0 else end
            text = blank(text, i, end)
            i = end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = len(text) if end < 0 else end + 2
            text = blank(text, i, end)
            i = end
        elif (raw := RAW_STRING.match(text, i)) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            close = ")" + raw.group(1) + '"'
            end = text.find(close, raw.end())
            end = len(text) if end < 0 else end + len(close)
            text = blank(text, i, end)
            i = end
        elif c in "\"'":
            j = i + 1
            while j < len(text) and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            text = blank(text, i, j + 1)
            i = j + 1
        else:
            i += 1
    return text


def offending_lines(text):
    """The line numbers of the heads that hold a co_await."""
    code = code_only(text)
    lines = []
    for head in HEAD.finditer(code):
        depth = 1
        j = head.end()
        while j < len(code) and depth > 0:
            depth += {"(": 1, ")": -1}.get(code[j], 0)
            j += 1
        if AWAIT.search(code, head.end(), j):
            lines.append(code.count("\n", 0, head.start()) + 1)
    return lines


def main(folders):
    found = []
    for folder in folders:
        for path in sorted(pathlib.Path(folder).rglob("*")):
            if path.suffix in SUFFIXES and path.is_file():
                for line in offending_lines(path.read_text(encoding="utf-8", errors="replace")):
                    found.append(f"{path}:{line}")
    for place in found:
        print(f"{place}: co_await in the head of an if or a loop (see core/compute/asio.h)")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
