from collections.abc import Sequence
from typing import final

from .template_parser import ParseDiagnostic

__all__ = [
    "format_template",
    "python_expression_provider",
    "prepare_embedded_format",
    "finish_embedded_format",
    "_EmbeddedFormatPlan",
    "TemplateFormatError",
]

# (code, message, region_id, language)
_EmbeddedNotice = tuple[str, str, str | None, str | None]
# (region_id, language, kind, body, provider_input, (start, end), indent, newline)
_EmbeddedRequest = tuple[str, str, str, str, str, tuple[int, int], int, str]
# (status, plan_id, region_id, text, provider, message)
_EmbeddedReply = tuple[str, str, str, str | None, str | None, str | None]

class TemplateFormatError(ValueError):
    code: str
    message: str
    range: tuple[int, int] | None
    diagnostic: ParseDiagnostic | None

@final
class _EmbeddedFormatPlan:
    @property
    def id(self) -> str: ...
    @property
    def formatted_source(self) -> str: ...
    @property
    def requests(self) -> list[_EmbeddedRequest]: ...
    @property
    def notices(self) -> list[_EmbeddedNotice]: ...

def format_template(source: str) -> str: ...
def python_expression_provider() -> str: ...
def prepare_embedded_format(source: str) -> _EmbeddedFormatPlan: ...

# (composed text, notices, providers used)
def finish_embedded_format(
    plan: _EmbeddedFormatPlan, results: Sequence[_EmbeddedReply]
) -> tuple[str, list[_EmbeddedNotice], list[str]]: ...
