"""Formats generated templates with the velto_core found in the folder given
(each template, its mangled form, pages of eight joined, and three random
mutations of each), formats every result once more, and prints how many
inputs there were, how many were refused and one digest of every outcome:
two builds that format alike print the same line.

Run: python scripts/format_sweep.py PYTHON_DIR [COUNT] [SEED] [--outcomes FILE]

With --outcomes, each input's outcome is kept in FILE (JSON); when FILE
already exists, the inputs whose outcome differs from the kept one are
listed instead, so a change's reach can be seen.
"""
import json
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
    outcomes_path = None
    if "--outcomes" in args:
        at = args.index("--outcomes")
        outcomes_path = pathlib.Path(args[at + 1])
        del args[at:at + 2]
    count = int(args[0]) if args else 1000
    seed = int(args[1]) if len(args) > 1 else 7
    corpus = template_corpus.corpus(seed=seed, count=count)
    rng = random.Random(seed)
    digest = hashlib.sha256()
    inputs = refused = 0
    outcomes = []

    def run(text):
        nonlocal inputs, refused
        inputs += 1
        try:
            out = format_template(text)
        except TemplateFormatError as error:
            refused += 1
            parts = [f"refused {error.code} {error.message}\0".encode()]
        else:
            parts = [out.encode() + b"\0"]
            try:
                parts.append(format_template(out).encode() + b"\0")
            except TemplateFormatError as error:
                parts.append(f"again refused {error.code} {error.message}\0".encode())
        for part in parts:
            digest.update(part)
        outcomes.append((text, b"".join(parts).decode(errors="replace")))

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
    print(f"{inputs} inputs, {refused} refused, digest {digest.hexdigest()}")
    if outcomes_path is None:
        return
    if not outcomes_path.exists():
        outcomes_path.write_text(json.dumps(outcomes), encoding="utf-8")
        return
    kept = json.loads(outcomes_path.read_text(encoding="utf-8"))
    changed = [(k, text, before, after) for k, ((text, before), (_, after)) in enumerate(zip(kept, outcomes))
               if before != after]
    for k, text, before, after in changed:
        print(f"input {k}: {text!r}\n  before: {before!r}\n  after:  {after!r}")
    print(f"{len(changed)} of {len(outcomes)} inputs changed their outcome")


if __name__ == "__main__":
    main()
