"""Compile requests and checks shared by the i18n API tests."""

import json

import pytest

from velto_core.i18n import I18nCompileError

EN_SOURCE = "# @param {str} $user\nhello = Hello, { $user }!\n"
DE_SOURCE = "hello = Hallo, { $user }!\n"


def catalog(path, locale, source, package="app", layer="base", precedence=0):
    return {
        "path": path,
        "package": package,
        "layer": layer,
        "precedence": precedence,
        "locale": locale,
        "source": source,
        "missing_param_type": "warning",
    }


def request(catalogs=None, active=("en", "de", "fr"), fallbacks=None, **extra):
    body = {
        "schema_version": 1,
        "active_locales": list(active),
        "fallbacks": fallbacks if fallbacks is not None else {"fr": ["en"]},
        "packages": [{"name": "app", "source_locale": "en", "exports": []}],
        "catalogs": catalogs
        if catalogs is not None
        else [catalog("app/en.ftl", "en", EN_SOURCE), catalog("app/de.ftl", "de", DE_SOURCE)],
        "formats": {},
    }
    body.update(extra)
    return json.dumps(body)


def compile_error(call, *args, **kwargs):
    """The I18nCompileError that the call raises."""
    with pytest.raises(I18nCompileError) as info:
        call(*args, **kwargs)
    return info.value


def assert_method_signatures(cls, signatures):
    """Each method has its text signature and no docstring."""
    for name, signature in signatures.items():
        method = getattr(cls, name)
        assert method.__text_signature__ == signature, name
        assert method.__doc__ is None, name
