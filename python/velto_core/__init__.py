"""Velto's native core: template parsing and compiling, the expression
sandbox, HTML marking and transforms, template formatting and localization.

The work is done by the extension module ``velto_core._core``; its five
submodules are exposed here as attributes, and importable as
``velto_core.<name>``.
"""

import sys as _sys

from . import _core
from ._core import html_transform, i18n, safe_eval, template_formatter, template_parser

__all__ = ["html_transform", "i18n", "safe_eval", "template_formatter", "template_parser"]

for _name in __all__:
    _sys.modules.setdefault(f"{__name__}.{_name}", getattr(_core, _name))
del _name
