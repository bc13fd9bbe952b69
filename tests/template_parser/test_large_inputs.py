"""Inputs that once took quadratic time or memory: a <c-fill> data binding
with many fields, deep nests whose every level reads many names, and many
rows of loops with a filter. Each
runs at n and 4n and checks the result only; bench/growth_bench.py prints
the timings and memory."""

import re

import pytest

from velto_core.template_parser import HtmlAttrKind, compile_template, parse_template


@pytest.mark.parametrize("n", [5_000, 20_000])
def test_fill_data_binding_with_many_fields(n):
    fields = ", ".join(f"f{i}" for i in range(n))
    source = f'<c-card><c-fill name="s" data="{{ {fields} }}">{{{{ f{n - 1} }}}}{{{{ free }}}}</c-fill></c-card>'
    fill = parse_template(source).elements[0]._0.body.elements[0]._0
    introduced = fill.introduced_variables
    assert [t.content for t in introduced[:2]] == ["f0", "f1"]
    assert len(introduced) == n
    assert introduced[-1].start_index == source.index(f" f{n - 1} ") + 1
    assert [t.content for t in fill.used_variables] == ["free"]
    assert [t.content for t in fill.body.used_variables] == [f"f{n - 1}", "free"]


def nest(depth, names):
    reads = " + ".join(names)
    return "".join(f'<c-if cond="{reads}">' for _ in range(depth)) + "x" + "</c-if>" * depth


@pytest.mark.parametrize("depth", [100, 400])
def test_deep_nest_reading_many_names(depth):
    names = [f"v{i}" for i in range(50)]
    t = parse_template(nest(depth, names))
    assert len(t.used_variables) == depth * 50
    node, level = t.elements[0]._0, 0
    while type(node.body.elements[0]).__name__ == "TemplateElement_Node":
        node, level = node.body.elements[0]._0, level + 1
    # Body first, then the node's own attribute: the innermost reads lead.
    assert [v.content for v in node.used_variables] == names
    assert level == depth - 1
    assert t.used_variables[0].start_index == nest(depth, names).rindex('cond="') + 6
    assert compile_template(t) == compile_template(parse_template(nest(depth, names)))


@pytest.mark.parametrize("depth", [100, 400])
def test_deep_loops_remove_their_variables_at_every_level(depth):
    def outer(d):
        return f"a{d - 1}" if d else "xs"
    source = "".join(f'<c-for each="a{d} in {outer(d)}">' for d in range(depth))
    source += "{{ " + " + ".join(f"a{d}" for d in range(depth)) + " + free }}" + "</c-for>" * depth
    t = parse_template(source)
    assert [v.content for v in t.used_variables] == ["free", "xs"]
    node = t.elements[0]._0
    for d in range(depth):
        inner = [f"a{k}" for k in range(d)]
        # A node leaves out its own variable and those of the loops inside it;
        # its body keeps its own, as the inner loop's clause reads it.
        assert [v.content for v in node.used_variables] == inner + ["free", outer(d)]
        body = [v.content for v in node.body.used_variables]
        assert body == inner + [f"a{d}", "free"] + ([f"a{d}"] if d < depth - 1 else [])
        node = node.body.elements[0]._0


@pytest.mark.parametrize("depth", [100, 400])
def test_deep_control_flow_attributes_compile(depth):
    # Each lowered c-if reads the names of everything inside it.
    names = [f"v{i}" for i in range(50)]
    reads = " + ".join(names)
    source = "".join(f'<div c-if="{reads}">' for _ in range(depth)) + "x" + "</div>" * depth
    out = compile_template(parse_template(source))
    quoted = "(" + ", ".join(f'"{n}"' for n in names) + ",)"
    assert out.count("IfNode(source") == depth
    assert out.count(quoted) == 2 * depth  # the attribute's reads and the group's names
    assert out.count('"""<div>""", IfNode(') == depth - 1


@pytest.mark.parametrize("n", [5_000, 20_000])
def test_many_reads_and_loop_targets_keep_their_positions(n):
    names = [f"a{i}" for i in range(n)]
    expr = parse_template("\n{{ [" + ", ".join(names) + "] }}").elements[1]._0
    assert [t.content for t in expr.used_variables] == names
    assert expr.used_variables[-1].line_col == (2, 5 + sum(len(x) + 2 for x in names[:-1]))
    each = "\n".join(f"{x} in xs{i}" if i == 0 else f"for {x} in {names[i - 1]}" for i, x in enumerate(names))
    loop = parse_template(f'<c-for each="{each}">{{{{ {names[-1]} }}}}</c-for>').elements[0]._0
    assert [t.content for t in loop.introduced_variables] == names
    assert loop.introduced_variables[-1].line_col == (n, 5)
    assert [t.content for t in loop.used_variables] == ["xs0"]


FILTERED_ROWS = [
    ('<li c-for="x in xs if x">x</li>', ["x"], ["xs"]),
    ('<tr c-for="r in rows if r.visible and r.id > limit"><td>r</td></tr>', ["r"], ["rows", "limit"]),
    ('<li c-for="a, b in pairs if a if b">a</li>', ["a", "b"], ["pairs"]),
    ('<li c-for="k, v in d.items() if k in allowed # note\n">{{ v }}</li>', ["k", "v"], ["d", "allowed"]),
]


@pytest.mark.parametrize("n", [2_000, 8_000])
@pytest.mark.parametrize("row,targets,reads", FILTERED_ROWS)
def test_many_filtered_loop_rows(n, row, targets, reads):
    """A filtered clause is no expression but a loop clause: each row's
    reads and targets stand at their places, however far down; a clause
    that is neither fails with the expression's error at its place."""
    source = (row + "\n") * n
    t = parse_template(source)
    last = t.elements[2 * (n - 1)]._0
    first_line = 1 + row.count("\n")
    at = (n - 1) * (len(row) + 1)
    attr = last.start_tag.attrs[0]
    assert attr.kind == HtmlAttrKind.Expression
    assert [v.content for v in last.introduced_variables] == targets
    assert [v.content for v in attr.used_variables] == reads
    for token in [*last.introduced_variables, *attr.used_variables]:
        column = re.search(rf"\b{token.content}\b", row[row.index('"'):]).start() + row.index('"')
        assert (token.start_index, token.line_col) == (at + column, (first_line * (n - 1) + 1, column + 1))
    assert [c.value.content for c in attr.comments] == ([" note"] if "#" in row else [])
    broken = source + '<li c-for="x in xs if">x</li>'
    with pytest.raises(SyntaxError) as info:
        parse_template(broken)
    d = info.value.diagnostic
    assert (d.start_index, d.start_line, d.start_column) == (len(source) + 11, first_line * n + 1, 12)
    assert str(info.value).endswith("= Failed to parse expression: Parse error: invalid syntax at byte range 11..12")


@pytest.mark.parametrize("depth", [250, 999])
def test_deep_nest_with_comments_in_every_tag(depth):
    # Every level lists the comments of all levels inside it: the lists share one store.
    source = "<div {# a #} {# b #}>{{ x # c\n }}" * depth + "<!-- d -->" + "</div {# e #}>" * depth
    t = parse_template(source)
    assert len(t.comments) == 4 * depth + 1
    node = t.elements[0]._0
    assert [c.token.content for c in node.comments[:3]] == ["# c", "# c", "# c"]
    assert [c.token.content for c in node.comments[-3:]] == ["{# e #}", "{# a #}", "{# b #}"]
    for _ in range(depth - 1):
        node = node.body.elements[1]._0
    assert [c.token.content for c in node.comments] == ["# c", "<!-- d -->", "{# e #}", "{# a #}", "{# b #}"]
    assert [c.token.content for c in node.body.comments] == ["# c", "<!-- d -->"]
    assert [c.value.content for c in t.comments[:2]] == [" c", " c"]


@pytest.mark.parametrize("depth", [250, 997])
def test_deep_nest_of_slots(depth):
    # Every body lists the slots of all levels inside it: the lists share one store.
    inner = '<c-slot name="last" required></c-slot><br c-bind="x">'
    source = '<c-card c-body="<><c-slot></c-slot></>">' + '<c-slot name="s">' * depth + inner + "</c-slot>" * depth
    source += "</c-card>"
    t = parse_template(source)
    names = ["default"] + ["s"] * depth + ["last"]
    assert [s.token.content for s in t.slots] == names
    node = t.elements[0]._0
    assert [s.token.content for s in node.body.slots] == names[1:]
    for _ in range(depth):
        node = node.body.elements[0]._0
    assert [(s.token.content, s.required) for s in node.body.slots] == [("last", True)]
