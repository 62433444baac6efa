#!/usr/bin/env python3
"""Finds two coroutine forms that GCC 12 miscompiles (core/compute/asio.h states the rule): a
co_await inside the parenthesised head of an if, while or for, and a closure that captures by copy
made inside a co_await expression (closures made inside another closure's body are made when
that one runs, and are left alone). Prints each place as path:line and exits 1 when there is
one; exits 0 when the tree is clean.

Usage: coroutine_rules.py FOLDER...  (the C++ sources below each folder are read)
"""
import pathlib
import re
import sys

SUFFIXES = {".cpp", ".h", ".hpp", ".cc", ".ipp"}
HEAD = re.compile(r"\b(if|while|for)\s*(constexpr\s*)?\(")
AWAIT = re.compile(r"\bco_await\b")
# A lambda's capture list: a '[' that follows no name, bracket or parenthesis (which would make it
# a subscript or an attribute), closed by a ']' that a parameter list, a body or 'mutable' follows.
CAPTURES = re.compile(r"(?<![\w\]\)\[])\[([^\[\]]*)\](?=\s*(\(|\{|mutable\b))")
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


def closing(code, i):
    """The index just past the bracket that closes the one at code[i]."""
    pairs = {"(": ")", "[": "]", "{": "}"}
    stack = [pairs[code[i]]]
    j = i + 1
    while j < len(code) and stack:
        if code[j] in pairs:
            stack.append(pairs[code[j]])
        elif code[j] == stack[-1]:
            stack.pop()
        j += 1
    return j


def copies(captures):
    """Whether a capture list takes anything by copy (references and 'this' do not)."""
    return any(item.strip() and not item.strip().startswith("&") and item.strip() != "this"
               for item in captures.split(","))


def copying_closure_lines(text):
    """The line numbers of closures that capture by copy inside a co_await expression."""
    code = code_only(text)
    lines = set()
    for match in AWAIT.finditer(code):
        j = match.end()
        depth = 0
        while j < len(code) and not (depth == 0 and code[j] == ";") and depth >= 0:
            lambda_ = CAPTURES.match(code, j) if code[j] == "[" else None
            if lambda_:
                if copies(lambda_.group(1)):
                    lines.add(code.count("\n", 0, j) + 1)
                body = code.find("{", lambda_.end())
                j = closing(code, body) if body >= 0 else len(code)
                continue
            depth += {"(": 1, "[": 1, "{": 1, ")": -1, "]": -1, "}": -1}.get(code[j], 0)
            j += 1
    return sorted(lines)


def main(folders):
    found = []
    for folder in folders:
        for path in sorted(pathlib.Path(folder).rglob("*")):
            if path.suffix in SUFFIXES and path.is_file():
                text = path.read_text(encoding="utf-8", errors="replace")
                found += [f"{path}:{line}: co_await in the head of an if or a loop" for line in offending_lines(text)]
                found += [f"{path}:{line}: a closure that captures by copy inside a co_await"
                          for line in copying_closure_lines(text)]
    for place in found:
        print(f"{place} (see core/compute/asio.h)")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
