from collections.abc import Sequence
from types import MappingProxyType
from typing import ClassVar, final

from typing_extensions import Self, disjoint_base

__all__ = [
    "parse_template",
    "compile_template",
    "analyze_browser_source",
    "analyze_component_scope_writes",
    "analyze_component_source",
    "ParseDiagnostic",
    "Token",
    "Comment",
    "HtmlAttrKind",
    "FillDataField",
    "FillDataPattern",
    "HtmlAttr",
    "HtmlStartTag",
    "HtmlEndTag",
    "Expr",
    "Text",
    "Node",
    "TemplateElement",
    "StaticNamedSlot",
    "Template",
    "TagRules",
    "HTML_VOID_ELEMENTS",
    "RESERVED_TAG_NAMES",
    "VELTO_DIRECTIVE_NAMES",
    "STRUCTURAL_TAG_ATTRIBUTE_NAMES",
]

# (name, start, end): one free identifier and its UTF-8 byte range
_IdentifierRange = tuple[str, int, int]
# (name, name_start, name_end, value_start, value_end)
_ScopeWrite = tuple[str, int, int, int, int]
# (local name, scope key, start, end, [(use_start, use_end), ...])
_ComponentFact = tuple[str, str, int, int, list[tuple[int, int]]]

# The syntax-tree records compare by value, field by field, and are unhashable.
# Every class of the tree copies: copy.copy gives the object itself (values
# never change), copy.deepcopy a new object with its own copy of the value.
class _Record:
    __hash__: ClassVar[None]  # type: ignore[assignment]
    def __copy__(self) -> Self: ...
    def __deepcopy__(self, memo: dict[int, object], /) -> Self: ...
    def __lt__(self, value: Self, /) -> bool: ...
    def __le__(self, value: Self, /) -> bool: ...
    def __gt__(self, value: Self, /) -> bool: ...
    def __ge__(self, value: Self, /) -> bool: ...

def parse_template(input: str, lang: str | None = None, user_rules: dict[str, TagRules] | None = None) -> Template: ...
def compile_template(template: Template, lang: str | None = None) -> str: ...
def analyze_browser_source(input: str, mode: str) -> tuple[bool, list[_IdentifierRange]]: ...
def analyze_component_scope_writes(input: str) -> list[_ScopeWrite]: ...
def analyze_component_source(
    input: str,
) -> tuple[bool, list[_IdentifierRange], list[_ComponentFact], list[_ScopeWrite]]: ...

@final
class ParseDiagnostic:
    def __copy__(self) -> Self: ...
    def __deepcopy__(self, memo: dict[int, object], /) -> Self: ...
    @property
    def code(self) -> str: ...
    @property
    def message(self) -> str: ...
    @property
    def start_index(self) -> int | None: ...
    @property
    def end_index(self) -> int | None: ...
    @property
    def start_line(self) -> int | None: ...
    @property
    def start_column(self) -> int | None: ...
    @property
    def end_line(self) -> int | None: ...
    @property
    def end_column(self) -> int | None: ...

@final
class Token(_Record):
    def __new__(cls, content: str, start_index: int, end_index: int, line_col: tuple[int, int]) -> Token: ...
    @property
    def content(self) -> str: ...
    @property
    def start_index(self) -> int: ...
    @property
    def end_index(self) -> int: ...
    @property
    def line_col(self) -> tuple[int, int]: ...

@final
class Comment(_Record):
    def __new__(cls, token: Token, value: Token) -> Comment: ...
    @property
    def token(self) -> Token: ...
    @property
    def value(self) -> Token: ...

@final
class HtmlAttrKind(_Record):
    Static: ClassVar[HtmlAttrKind]
    Expression: ClassVar[HtmlAttrKind]
    Template: ClassVar[HtmlAttrKind]
    Meta: ClassVar[HtmlAttrKind]

@final
class FillDataField(_Record):
    def __new__(cls, source: Token, target: Token) -> FillDataField: ...
    @property
    def source(self) -> Token: ...
    @property
    def target(self) -> Token: ...

@final
class FillDataPattern(_Record):
    def __new__(
        cls, token: Token, whole: Token | None, fields: Sequence[FillDataField], rest: Token | None
    ) -> FillDataPattern: ...
    @property
    def token(self) -> Token: ...
    @property
    def whole(self) -> Token | None: ...
    @property
    def fields(self) -> list[FillDataField]: ...
    @property
    def rest(self) -> Token | None: ...

@final
class HtmlAttr(_Record):
    def __new__(
        cls,
        token: Token,
        key: Token,
        value: Token | None,
        inner_value: Token | None,
        quote_char: str | None,
        kind: HtmlAttrKind,
        comments: Sequence[Comment],
        used_variables: Sequence[Token],
        fill_data_pattern: FillDataPattern | None = None,
    ) -> HtmlAttr: ...
    @property
    def token(self) -> Token: ...
    @property
    def key(self) -> Token: ...
    @property
    def value(self) -> Token | None: ...
    @property
    def inner_value(self) -> Token | None: ...
    @property
    def quote_char(self) -> str | None: ...
    @property
    def kind(self) -> HtmlAttrKind: ...
    @property
    def comments(self) -> list[Comment]: ...
    @property
    def used_variables(self) -> list[Token]: ...
    @property
    def fill_data_pattern(self) -> FillDataPattern | None: ...

@final
class HtmlStartTag(_Record):
    def __new__(
        cls, token: Token, name: Token, attrs: Sequence[HtmlAttr], is_self_closing: bool, comments: Sequence[Comment]
    ) -> HtmlStartTag: ...
    @property
    def token(self) -> Token: ...
    @property
    def name(self) -> Token: ...
    @property
    def attrs(self) -> list[HtmlAttr]: ...
    @property
    def is_self_closing(self) -> bool: ...
    @property
    def comments(self) -> list[Comment]: ...

@final
class HtmlEndTag(_Record):
    def __new__(cls, token: Token, name: Token, comments: Sequence[Comment]) -> HtmlEndTag: ...
    @property
    def token(self) -> Token: ...
    @property
    def name(self) -> Token: ...
    @property
    def comments(self) -> list[Comment]: ...

@final
class Expr(_Record):
    def __new__(cls, token: Token, value: Token, used_variables: Sequence[Token], comments: Sequence[Comment]) -> Expr: ...
    @property
    def token(self) -> Token: ...
    @property
    def value(self) -> Token: ...
    @property
    def used_variables(self) -> list[Token]: ...
    @property
    def comments(self) -> list[Comment]: ...

@final
class Text(_Record):
    def __new__(cls, token: Token) -> Text: ...
    @property
    def token(self) -> Token: ...

@disjoint_base
class Node:
    def __copy__(self) -> Self: ...
    def __deepcopy__(self, memo: dict[int, object], /) -> Self: ...
    @property
    def name(self) -> str: ...
    WithBody: ClassVar[type[_NodeWithBody]]
    SelfClosing: ClassVar[type[_NodeSelfClosing]]

# Node.WithBody: an element or component with its end tag and body.
@final
class _NodeWithBody(Node):
    __match_args__ = (
        "start_tag",
        "end_tag",
        "body",
        "used_variables",
        "introduced_variables",
        "comments",
        "contains_fills",
    )
    def __new__(
        cls,
        start_tag: HtmlStartTag,
        end_tag: HtmlEndTag,
        body: Template,
        used_variables: Sequence[Token],
        introduced_variables: Sequence[Token],
        comments: Sequence[Comment],
        contains_fills: bool,
    ) -> _NodeWithBody: ...
    @property
    def start_tag(self) -> HtmlStartTag: ...
    @property
    def end_tag(self) -> HtmlEndTag: ...
    @property
    def body(self) -> Template: ...
    @property
    def used_variables(self) -> list[Token]: ...
    @property
    def introduced_variables(self) -> list[Token]: ...
    @property
    def comments(self) -> list[Comment]: ...
    @property
    def contains_fills(self) -> bool: ...

# Node.SelfClosing: a self-closing element or component.
@final
class _NodeSelfClosing(Node):
    __match_args__ = ("start_tag", "used_variables", "introduced_variables", "comments", "contains_fills")
    def __new__(
        cls,
        start_tag: HtmlStartTag,
        used_variables: Sequence[Token],
        introduced_variables: Sequence[Token],
        comments: Sequence[Comment],
        contains_fills: bool,
    ) -> _NodeSelfClosing: ...
    @property
    def start_tag(self) -> HtmlStartTag: ...
    @property
    def used_variables(self) -> list[Token]: ...
    @property
    def introduced_variables(self) -> list[Token]: ...
    @property
    def comments(self) -> list[Comment]: ...
    @property
    def contains_fills(self) -> bool: ...

_AnyNode = _NodeWithBody | _NodeSelfClosing

@disjoint_base
class TemplateElement:
    def __copy__(self) -> Self: ...
    def __deepcopy__(self, memo: dict[int, object], /) -> Self: ...
    Node: ClassVar[type[_ElementNode]]
    Expr: ClassVar[type[_ElementExpr]]
    Text: ClassVar[type[_ElementText]]

# TemplateElement.Node, .Expr and .Text: one-field wrappers; element[0] is the wrapped value.
@final
class _ElementNode(TemplateElement):
    __match_args__ = ("_0",)
    def __new__(cls, _0: _AnyNode) -> _ElementNode: ...
    @property
    def _0(self) -> _AnyNode: ...
    def __getitem__(self, key: int, /) -> _AnyNode: ...
    def __len__(self) -> int: ...

@final
class _ElementExpr(TemplateElement):
    __match_args__ = ("_0",)
    def __new__(cls, _0: Expr) -> _ElementExpr: ...
    @property
    def _0(self) -> Expr: ...
    def __getitem__(self, key: int, /) -> Expr: ...
    def __len__(self) -> int: ...

@final
class _ElementText(TemplateElement):
    __match_args__ = ("_0",)
    def __new__(cls, _0: Text) -> _ElementText: ...
    @property
    def _0(self) -> Text: ...
    def __getitem__(self, key: int, /) -> Text: ...
    def __len__(self) -> int: ...

_AnyElement = _ElementNode | _ElementExpr | _ElementText

@final
class StaticNamedSlot(_Record):
    def __new__(cls, token: Token, required: bool | None) -> StaticNamedSlot: ...
    @property
    def token(self) -> Token: ...
    @property
    def required(self) -> bool | None: ...

@final
class Template(_Record):
    def __new__(
        cls,
        elements: Sequence[_AnyElement],
        comments: Sequence[Comment],
        used_variables: Sequence[Token],
        slots: Sequence[StaticNamedSlot],
    ) -> Template: ...
    @property
    def elements(self) -> list[_AnyElement]: ...
    @property
    def comments(self) -> list[Comment]: ...
    @property
    def used_variables(self) -> list[Token]: ...
    @property
    def slots(self) -> list[StaticNamedSlot]: ...

@final
class TagRules:
    def __copy__(self) -> Self: ...
    def __deepcopy__(self, memo: dict[int, object], /) -> Self: ...
    def __new__(
        cls,
        allowed_attrs: Sequence[Sequence[str]] | None = None,
        required_attrs: Sequence[Sequence[str]] = ...,
        allowed_slots: Sequence[str] | None = None,
        required_slots: Sequence[str] = ...,
        slot_data_fields: dict[str, Sequence[str]] = ...,
    ) -> TagRules: ...
    @property
    def allowed_attrs(self) -> list[list[str]] | None: ...
    @property
    def required_attrs(self) -> list[list[str]]: ...
    @property
    def allowed_slots(self) -> list[str] | None: ...
    @property
    def required_slots(self) -> list[str]: ...
    @property
    def slot_data_fields(self) -> dict[str, list[str]]: ...

HTML_VOID_ELEMENTS: frozenset[str]
RESERVED_TAG_NAMES: frozenset[str]
VELTO_DIRECTIVE_NAMES: frozenset[str]
STRUCTURAL_TAG_ATTRIBUTE_NAMES: MappingProxyType[str, frozenset[str]]
