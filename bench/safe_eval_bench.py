"""safe_eval (parse + rewrite + generate) against CPython's ast.parse alone,
over expressions taken from the standard library, side by side in one process.

Usage: PYTHONPATH=<build>/python python bench/safe_eval_bench.py [--limit N] [--rounds R]
"""

import ast
import os
import sys
import sysconfig
import warnings

from timing import best_time

from velto_core.safe_eval import safe_eval

warnings.simplefilter("ignore")


def corpus(limit):
    root = sysconfig.get_paths()["stdlib"]
    seen, out = set(), []
    for dirpath, dirnames, filenames in os.walk(root):
        dirnames[:] = sorted(d for d in dirnames if d not in ("site-packages", "__pycache__"))
        for fn in sorted(f for f in filenames if f.endswith(".py")):
            try:
                with open(os.path.join(dirpath, fn), encoding="utf-8") as f:
                    src = f.read()
                tree = ast.parse(src)
            except (SyntaxError, ValueError, UnicodeDecodeError):
                continue
            for node in ast.walk(tree):
                values = []
                if isinstance(node, ast.Expr):
                    values.append(node.value)
                elif isinstance(node, ast.Call):
                    values += node.args + [k.value for k in node.keywords]
                elif isinstance(node, (ast.Assign, ast.AugAssign, ast.AnnAssign, ast.Return)) and node.value:
                    values.append(node.value)
                for v in values:
                    s = ast.get_source_segment(src, v)
                    if s and s not in seen:
                        seen.add(s)
                        out.append(s)
                        if len(out) >= limit:
                            return out
    return out


def accepted(texts):
    keep = []
    for t in texts:
        try:
            ast.parse("(\n" + t + "\n)", mode="eval")
            safe_eval(t)
            keep.append(t)
        except SyntaxError:
            pass
    return keep


def over_all(fn, texts):
    def run():
        for t in texts:
            fn(t)

    return run


def main():
    limit = int(sys.argv[sys.argv.index("--limit") + 1]) if "--limit" in sys.argv else 30000
    rounds = int(sys.argv[sys.argv.index("--rounds") + 1]) if "--rounds" in sys.argv else 3
    texts = accepted(corpus(limit))
    size = sum(len(t.encode()) for t in texts)
    ours = best_time(over_all(safe_eval, texts), rounds)
    theirs = best_time(over_all(lambda t: ast.parse("(\n" + t + "\n)", mode="eval"), texts), rounds)
    print(f"{len(texts)} expressions, {size / 1e6:.2f} MB, best of {rounds} rounds")
    print(f"safe_eval (parse + rewrite + generate): {ours * 1e3:9.1f} ms")
    print(f"ast.parse(mode='eval') alone:           {theirs * 1e3:9.1f} ms")
    print(f"ratio ast.parse / safe_eval:            {theirs / ours:9.2f}x")


if __name__ == "__main__":
    main()
