"""The scan for a co_await in the head of an if or a loop: the forms it must find, the code it
must leave alone, and the program's own sources, which must hold none."""
import pathlib
import sys
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "scripts"))

import coroutine_rules  # noqa: E402


class CoroutineRules(unittest.TestCase):
    def test_finds_every_form_of_an_await_in_a_head(self):
        cases = [
            "if (co_await probe()) return;",
            "if (!co_await std::move(probe)) co_return;",
            "} else if (ready && co_await probe()) {",
            "if (auto answer = co_await ask(); answer) {",
            "if constexpr (true) {} if (x ||\n    !co_await probe()) {",
            "while (std::optional<int> v = co_await from.receive()) {}",
            "for (auto v : co_await all()) {}",
            "do { } while (co_await more());",
            "if (f(g(1), co_await h())) {}",
        ]
        for code in cases:
            with self.subTest(code=code):
                self.assertTrue(coroutine_rules.offending_lines(code), code)
        self.assertEqual(coroutine_rules.offending_lines("int a;\n\nif (x &&\n co_await y) {}"), [3])

    def test_leaves_awaits_outside_heads_alone(self):
        cases = [
            "const bool answered = co_await probe();\nif (!answered) co_return;",
            "if (ready) co_await probe();",
            "for (;;) { auto v = co_await next(); if (!v) break; }",
            "// if (co_await probe()) in a comment",
            "/* while (co_await x) */ int a;",
            'log("if (co_await x)");',
            'auto text = R"(if (co_await x))";',
            "bool notify_if(int); int x = notify_if(co_await y);",
        ]
        for code in cases:
            with self.subTest(code=code):
                self.assertEqual(coroutine_rules.offending_lines(code), [], code)

    def test_finds_a_closure_that_captures_by_copy_inside_an_await(self):
        cases = {
            "auto r = co_await run_blocking([path] { return read(path); });": [1],
            "co_await run_blocking([=] { return f(); });": [1],
            "co_return co_await stored([&library, id,\n  scores] { return put(id); });": [1],
            "co_await f(a, [x = std::move(y)]() mutable { g(x); });": [1],
            "co_await outer([&](auto h) {\n  post([h] { h(); });\n});": [],
            "co_await f([&a, this] { return a; });": [],
            "auto job = [path] { return read(path); };\nco_await run_blocking(std::move(job));": [],
            "co_await f(table[i]);\nauto g = [x] {};": [],
            "co_await f(); [[maybe_unused]] auto k = [n] { return n; };": [],
        }
        for code, lines in cases.items():
            with self.subTest(code=code):
                self.assertEqual(coroutine_rules.copying_closure_lines(code), lines, code)

    def test_the_program_holds_none(self):
        folders = [str(ROOT / name) for name in ("app", "core", "mlrt", "platform", "rawlink", "tests", "bench")]
        self.assertEqual(coroutine_rules.main(folders), 0)


if __name__ == "__main__":
    unittest.main()
