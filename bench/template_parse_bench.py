"""Template parse as format_template runs it: the mangled page of
format_template_bench.py, then its formatted text twice, parsed one after
another through one remembering expression provider (the source's parse
asks the sandbox, the passes' parses mostly remember), in ms and MB/s.

Needs the C++ program of bench/template_parse (configure with
-DVELTO_BENCH=ON and build velto_template_parse_bench).
Run: python bench/template_parse_bench.py [BUILD_DIR] [--rounds N] [--plain]
(BUILD_DIR defaults to build/bench, where `make bench` builds it.)
"""
import argparse
import os
import pathlib
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
from format_template_bench import mangle, template_corpus  # noqa: E402

from velto_core.template_formatter import format_template  # noqa: E402


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build", nargs="?", default=str(pathlib.Path(__file__).resolve().parent.parent / "build/bench"))
    ap.add_argument("--rounds", type=int, default=7)
    ap.add_argument("--plain", action="store_true", help="also parse each text with the plain Python provider")
    args = ap.parse_args()
    program = pathlib.Path(args.build) / "bench/template_parse/velto_template_parse_bench"
    if not program.exists():
        print(f"{program} is not built: configure with -DVELTO_BENCH=ON and build velto_template_parse_bench")
        return
    formatted = format_template(template_corpus.large_template(1 << 20))
    with tempfile.TemporaryDirectory() as tmp:
        paths = []
        for name, text in (("mangled", mangle(formatted)), ("formatted", formatted)):
            path = pathlib.Path(tmp) / f"{name}.html"
            path.write_text(text, encoding="utf-8")
            paths.append(str(path))
        command = [str(program), paths[0], paths[1], paths[1], "--rounds", str(args.rounds)]
        if not args.plain:
            command.append("--no-plain")
        subprocess.run(command, check=True)


if __name__ == "__main__":
    main()
