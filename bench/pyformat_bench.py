"""Python expression formatter against ruff (test-only reference, pinned in
requirements-dev.txt): agreement over expressions taken from the standard
library at several width budgets and with CRLF, verification of every
output with CPython's own parser, and speed per byte side by side.

Run: python bench/pyformat_bench.py [--tool PATH] [--limit N] [--show K]
The tool is velto_pyformat_tool, built with -DVELTO_BENCH=ON (bench/pyformat).
"""
import argparse
import warnings
import ast
import io
import os
import re
import subprocess
import sys
import sysconfig
import time
import tokenize

RUFF_ARGS = [
    "format", "--isolated", "--no-cache", "--stdin-filename", "x.py", "--target-version", "py310",
    "--no-preview", "--config", "indent-width = 2", "--config", "format.indent-style = 'space'",
    "--config", "format.quote-style = 'preserve'", "--config", "format.skip-magic-trailing-comma = false",
    "--config", "format.line-ending = 'auto'",
]
BUDGETS = [(0, "lf"), (10, "lf"), (40, "lf"), (94, "lf"), (94, "crlf")]
NEWLINES = {"lf": "\n", "crlf": "\r\n", "cr": "\r"}
MARK = "# @@"
RUNS = 7
LINE_BREAK = re.compile(rb"\r\n|\r|\n")


def segments(source):
    """ast.get_source_segment without splitting the source again per node."""
    data = source.encode("utf-8")
    starts = [0] + [m.end() for m in LINE_BREAK.finditer(data)]

    def segment(node):
        try:
            begin = starts[node.lineno - 1] + node.col_offset
            end = starts[node.end_lineno - 1] + node.end_col_offset
            return data[begin:end].decode("utf-8")
        except (AttributeError, IndexError, TypeError, UnicodeDecodeError):
            return None
    return segment


def corpus(limit):
    """Expressions as written in the standard library, one per statement or argument."""
    root = sysconfig.get_paths()["stdlib"]
    seen, out = set(), []
    for dirpath, dirnames, filenames in sorted(os.walk(root)):
        dirnames[:] = sorted(d for d in dirnames if d not in ("test", "tests", "idlelib", "site-packages"))
        for name in sorted(filenames):
            if not name.endswith(".py"):
                continue
            try:
                with open(os.path.join(dirpath, name), encoding="utf-8") as f:
                    source = f.read()
                tree = ast.parse(source)
            except (SyntaxError, UnicodeDecodeError, ValueError):
                continue
            segment = segments(source)
            for node in ast.walk(tree):
                value = getattr(node, "value", None) if isinstance(node, (ast.Expr, ast.Assign, ast.Return)) else None
                if not isinstance(value, ast.expr):
                    continue
                seg = segment(value)
                if not seg or len(seg) > 600 or seg in seen:
                    continue
                try:
                    compile(seg, "<e>", "eval")
                except (SyntaxError, ValueError):
                    continue
                seen.add(seg)
                out.append(seg)
    step = max(1, len(out) // limit) if limit else 1
    return out[::step][:limit] if limit else out


def run_tool(tool, records, timing=False):
    data = bytearray()
    for budget, nl, text in records:
        b = text.encode("utf-8", "surrogatepass")
        data += f"{budget} {nl} {len(b)}\n".encode() + b
    args = [tool] + (["--time"] if timing else [])
    out = subprocess.run(args, input=bytes(data), capture_output=True, check=True).stdout
    if timing:
        return float(out)
    results, i = [], 0
    while i < len(out):
        j = out.index(b"\n", i)
        status, length = out[i:j].split()
        length = int(length)
        results.append((status == b"ok", out[j + 1:j + 1 + length].decode("utf-8", "surrogatepass")))
        i = j + 1 + length
    return results


def wrapper(text, nl):
    return "x((" + nl + text + nl + "))" + nl


def ruff_batch(ruff, texts, width, nl):
    source = "".join(MARK + nl + wrapper(t, nl) for t in texts)
    proc = subprocess.run([ruff] + RUFF_ARGS + ["--line-length", str(width), "-"],
                          input=source.encode(), capture_output=True)
    if proc.returncode != 0:
        return None
    parts = proc.stdout.decode().split(MARK + nl)
    return parts[1:] if len(parts) == len(texts) + 1 else None


def normalize_newlines(text):
    return text.replace("\r\n", "\n").replace("\r", "\n")


def dedent_block(text):
    lines = normalize_newlines(text).strip("\n").split("\n")
    inside = lines_inside_strings("\n".join(lines))
    counts = [len(l) - len(l.lstrip(" \t")) for k, l in enumerate(lines) if l.strip() and not inside[k]]
    common = min(counts) if counts else 0
    return "\n".join(l if inside[k] or len(l) < common else l[common:] for k, l in enumerate(lines))


def lines_inside_strings(text):
    lines = text.split("\n")
    inside = [False] * len(lines)
    try:
        toks = list(tokenize.generate_tokens(io.StringIO("(\n" + text + "\n)").readline))
    except (tokenize.TokenError, SyntaxError, IndentationError):
        return inside
    for t in toks:
        if t.type == tokenize.STRING or t.type == getattr(tokenize, "FSTRING_MIDDLE", -1):
            for row in range(t.start[0] + 1, t.end[0] + 1):
                if 0 <= row - 2 < len(inside):
                    inside[row - 2] = True
    return inside


def unwrap(printed, nl):
    if not (printed.startswith("x(") and printed.endswith(")" + nl)):
        return None
    first = dedent_block(printed[2:-len(")" + nl)]).strip()
    if len(first) >= 2 and first[0] == "(" and first[-1] == ")":
        second = dedent_block(first[1:-1]).strip()
        try:
            compile(second, "<e>", "eval")
            return second
        except (SyntaxError, ValueError):
            pass
    return first


def comments(text):
    try:
        return [t.string.lstrip("#").strip() for t in tokenize.generate_tokens(io.StringIO(text).readline)
                if t.type == tokenize.COMMENT]
    except (tokenize.TokenError, SyntaxError):
        return None


def known_normalization(text):
    """Inputs where ruff rewrites more than layout: implicit concatenations and f-string fields."""
    try:
        toks = list(tokenize.generate_tokens(io.StringIO(text).readline))
    except (tokenize.TokenError, SyntaxError):
        return False
    kinds = [t.type for t in toks if t.type not in (tokenize.NL, tokenize.NEWLINE, tokenize.COMMENT)]
    fstring = getattr(tokenize, "FSTRING_START", -1)
    if fstring in kinds:
        return True
    return any(a in (tokenize.STRING, fstring) and b == tokenize.STRING for a, b in zip(kinds, kinds[1:]))


def main():
    warnings.simplefilter("ignore")
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser()
    ap.add_argument("--tool", default=os.path.join(here, "..", "build", "bench", "bench", "pyformat",
                                                    "velto_pyformat_tool"))
    ap.add_argument("--ruff", default=os.path.join(os.path.dirname(sys.executable), "ruff"))
    ap.add_argument("--limit", type=int, default=3000)
    ap.add_argument("--show", type=int, default=5)
    args = ap.parse_args()
    if not os.path.exists(args.tool):
        print(f"skipped: {args.tool} not built (cmake -DVELTO_BENCH=ON, target velto_pyformat_tool)")
        return
    if not os.path.exists(args.ruff):
        print("skipped: ruff not installed (requirements-dev.txt)")
        return
    exprs = corpus(args.limit)
    print(f"corpus: {len(exprs)} expressions from the standard library")
    total = agree = known = verified = refused = 0
    shown = 0
    for budget, nlname in BUDGETS:
        nl = NEWLINES[nlname]
        texts = [t.replace("\n", nl) for t in exprs]
        ours = run_tool(args.tool, [(budget, nlname, t) for t in texts])
        theirs = ruff_batch(args.ruff, texts, budget + 2, nl)
        if theirs is None:
            print(f"budget {budget} {nlname}: ruff batch failed")
            continue
        b_agree = b_total = 0
        for text, (ok, got), printed in zip(texts, ours, theirs):
            expected = unwrap(printed, nl)
            total += 1
            b_total += 1
            if not ok:
                refused += 1
            else:
                try:
                    same_tree = ast.dump(ast.parse(got, mode="eval")) == ast.dump(ast.parse(text.strip(), mode="eval"))
                except SyntaxError:
                    same_tree = False
                if same_tree and comments(got) == comments(text):
                    verified += 1
            if ok and got == expected:
                agree += 1
                b_agree += 1
            elif known_normalization(text):
                known += 1
            elif shown < args.show:
                shown += 1
                print(f"--- budget {budget} {nlname}\ninput:    {text!r}\nours:     {got!r}\nruff:     {expected!r}")
        print(f"budget {budget:>2} {nlname:4}: {b_agree}/{b_total} identical")
    rest = total - known
    print(f"identical: {agree}/{total} ({100.0 * agree / max(total, 1):.1f}%); "
          f"excluding {known} known normalizations: {100.0 * agree / max(rest, 1):.1f}%")
    print(f"refused: {refused}; verified with CPython (tree and comments): {verified}/{total - refused}")

    # Speed at budget 94: our formatting loop against one ruff call on the batch.
    records = [(94, "lf", t) for t in exprs]
    size = sum(len(t.encode()) for t in exprs)
    # Best of several runs on each side: the machine may be busy.
    ours_s = min(run_tool(args.tool, records, timing=True) for _ in range(RUNS))
    source = "".join(MARK + "\n" + wrapper(t, "\n") for t in exprs)
    empty = "x((\n0\n))\n"

    def ruff_time(src):
        best = float("inf")
        for _ in range(RUNS):
            start = time.perf_counter()
            subprocess.run([args.ruff] + RUFF_ARGS + ["--line-length", "96", "-"], input=src.encode(),
                           capture_output=True)
            best = min(best, time.perf_counter() - start)
        return best

    ruff_s = max(ruff_time(source) - ruff_time(empty), 1e-9)
    print(f"speed over {size} bytes: ours {size / ours_s / 1e6:.2f} MB/s, ruff {size / ruff_s / 1e6:.2f} MB/s "
          f"(start-up subtracted), ratio ours/ruff {ruff_s / ours_s:.2f}x")


if __name__ == "__main__":
    main()
