"""Formats generated templates with the velto_core found in the folder given
(each template, its mangled form, pages of eight joined, and three random
mutations of each), formats every result once more, and prints how many
inputs there were, how many were refused and one digest of every outcome:
two builds that format alike print the same line.

Run: python scripts/format_sweep.py PYTHON_DIR [COUNT] [SEED] [--each FILE]

With --each, FILE gets one line per input: its number and the digest of its
outcome, so that two builds' files compared line by line show which inputs
format differently.
"""
import hashlib
import importlib.util
import pathlib
import random
import sys

sys.path.insert(0, sys.argv[1])
from velto_core.template_formatter import TemplateFormatError, format_template  # noqa: E402

ROOT = pathlib.Path(__file__).resolve().parent.parent


def load(name, path):
    spec = importlib.util.spec_from_file_location(name, ROOT / path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


template_corpus = load("template_corpus", "tests/template_formatter/template_corpus.py")
mangle = load("format_template_bench", "bench/format_template_bench.py").mangle


def main():
    args = sys.argv[2:]
    each_path = None
    if "--each" in args:
        at = args.index("--each")
        each_path = args[at + 1]
        del args[at:at + 2]
    count = int(args[0]) if len(args) > 0 else 1000
    seed = int(args[1]) if len(args) > 1 else 7
    corpus = template_corpus.corpus(seed=seed, count=count)
    rng = random.Random(seed)
    digest = hashlib.sha256()
    inputs = refused = 0
    each = []

    def outcome(text):
        nonlocal refused
        try:
            out = format_template(text)
        except TemplateFormatError as error:
            refused += 1
            return f"refused {error.code} {error.message}\0".encode()
        try:
            again = format_template(out).encode() + b"\0"
        except TemplateFormatError as error:
            again = f"again refused {error.code} {error.message}\0".encode()
        return out.encode() + b"\0" + again

    def run(text):
        nonlocal inputs
        inputs += 1
        result = outcome(text)
        digest.update(result)
        if each_path is not None:
            each.append(f"{inputs} {hashlib.sha256(result).hexdigest()}\n")

    for text in corpus:
        run(text)
        run(mangle(text))
        mutated = text
        for _ in range(3):
            mutated = template_corpus.mutate(mutated, rng)
            run(mutated)
    for i in range(0, len(corpus) - 7, 8):
        page = "\n".join(corpus[i:i + 8])
        run(page)
        run(mangle(page))
    if each_path is not None:
        pathlib.Path(each_path).write_text("".join(each))
    print(f"{inputs} inputs, {refused} refused, digest {digest.hexdigest()}")


if __name__ == "__main__":
    main()
