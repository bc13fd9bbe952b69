"""The deepest accepted tree, parsed on the main thread, handed to a thread
with a small stack: dropping it there (the last reference, whichever object
holds it), repr, == and !=, copy.deepcopy and the constructors that copy a
subtree all end in their result, as they do on the main thread; never in a
signal. Each stack size runs in a child process, so a crash fails the test
instead of ending the run."""

import json
import os
import subprocess
import sys

import pytest

CHILD = """
import copy, json, sys, threading
from velto_core.template_parser import Node, Template, TemplateElement, parse_template

LEVELS = 1000
page = "<div>" * LEVELS + "x" + "</div>" * LEVELS

def deepest_node(tree):
    node = tree.elements[0]._0
    while node.body.elements and isinstance(node.body.elements[0]._0, Node.WithBody):
        node = node.body.elements[0]._0
    return node

# Trees whose last reference each operation drops on the thread: one held
# by its Template, one only by a view of its deepest node, one copy.
held = {
    "template": parse_template(page),
    "view": deepest_node(parse_template(page)),
    "copy": copy.deepcopy(parse_template(page)),
}
tree, other = parse_template(page), parse_template(page)
top = tree.elements[0]._0
expected = {
    "repr": len(repr(tree)),
    "node repr": len(repr(top)),
    "element repr": len(repr(tree.elements[0])),
}
outcome = {}

def attempt(name, work):
    try:
        outcome[name] = work()
    except Exception as e:
        outcome[name] = type(e).__name__

def dropped(key):
    del held[key]
    return "dropped"

def work():
    for key in list(held):
        attempt("drop " + key, lambda: dropped(key))
    attempt("repr", lambda: len(repr(tree)))
    attempt("node repr", lambda: len(repr(top)))
    attempt("element repr", lambda: len(repr(tree.elements[0])))
    attempt("==", lambda: tree == other)
    attempt("!=", lambda: tree != other)
    attempt("deepcopy ==", lambda: copy.deepcopy(tree) == tree)
    attempt("node deepcopy", lambda: type(copy.deepcopy(top)).__name__)
    attempt("rebuilt ==", lambda: Template(tree.elements, tree.comments, tree.used_variables, tree.slots) == tree)
    attempt("element made", lambda: type(TemplateElement.Node(top)).__name__)
    attempt("drop copies", lambda: [copy.deepcopy(tree) for _ in range(2)].clear())

threading.stack_size(int(sys.argv[1]))
thread = threading.Thread(target=work)
thread.start()
thread.join()
print(json.dumps({"outcome": outcome, "expected": expected}))
"""


def run_child(stack):
    done = subprocess.run([sys.executable, "-c", CHILD, str(stack)], capture_output=True, text=True, timeout=120)
    return done.returncode, done.stdout, done.stderr[-2000:]


@pytest.mark.skipif("libtsan" in os.environ.get("LD_PRELOAD", ""),
                    reason="ThreadSanitizer's frames are too large for stacks this small")
@pytest.mark.parametrize("kib", [32, 64, 128])
def test_deepest_tree_on_a_small_stack(kib):
    code, out, err = run_child(kib << 10)
    assert code == 0, (code, err)
    report = json.loads(out)
    expected = report["expected"]
    assert report["outcome"] == {
        "drop template": "dropped",
        "drop view": "dropped",
        "drop copy": "dropped",
        "repr": expected["repr"],
        "node repr": expected["node repr"],
        "element repr": expected["element repr"],
        "==": True,
        "!=": False,
        "deepcopy ==": True,
        "node deepcopy": "Node_WithBody",
        "rebuilt ==": True,
        "element made": "TemplateElement_Node",
        "drop copies": None,
    }
