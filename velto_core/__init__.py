"""Velto's native core: template parsing and compiling, the expression
sandbox, HTML marking and transforms, template formatting and localization.

The work is done by the extension module ``velto_core._core``; its five
submodules are exposed here as attributes.
"""

from . import _core
from ._core import html_transform, i18n, safe_eval, template_formatter, template_parser

__all__ = ["html_transform", "i18n", "safe_eval", "template_formatter", "template_parser"]
