"""SHA-256 digests that the library writes, against hashlib, and hashing
that no OpenSSL setting of the process can take away."""

import hashlib
import json
import os
import subprocess
import sys
import textwrap

import pytest

sys.path.insert(0, os.path.dirname(__file__))
from i18n_support import catalog, request  # noqa: E402
from velto_core.i18n import CatalogCompiler

# Around the 55/56-byte padding boundary and the 64-byte block, over two
# blocks, and large.
LENGTHS = [0, 1, 2, 3, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 129, 1000, 1 << 20]


def catalog_text(length):
    """A valid catalog of exactly `length` bytes: blank lines, or one comment
    line of varied characters."""
    if length < 3:
        return "\n" * length
    body = "".join(chr(33 + (i * 37) % 90) for i in range(length - 3))
    return "# " + body + "\n"


@pytest.mark.parametrize("length", LENGTHS)
def test_source_digest_is_hashlib_sha256(length):
    source = catalog_text(length)
    assert len(source.encode()) == length
    unit = CatalogCompiler().compile_link_unit(
        request([catalog("app/en.ftl", "en", source)], active=("en",), fallbacks={}))
    [entry] = json.loads(unit)["catalogs"]
    assert entry["source_digest"] == hashlib.sha256(source.encode()).hexdigest()


# OpenSSL's base provider holds no digests: under this configuration OpenSSL
# cannot give SHA-256 (Python's hashlib falls back on its own).
BASE_PROVIDER_ONLY = """\
openssl_conf = openssl_init

[openssl_init]
providers = provider_sect

[provider_sect]
base = base_sect

[base_sect]
activate = 1
"""

CHILD = textwrap.dedent("""
    import hashlib, json, sys
    sys.path.insert(0, {support!r})
    from i18n_support import catalog, request
    from velto_core.i18n import CatalogCompiler
    from velto_core.template_formatter import prepare_embedded_format

    print(hashlib.sha256(b"abc").hexdigest())
    source = "# @param {{Slot}} $link\\nrich = See {{ $link }}.\\n"
    compiled = CatalogCompiler().compile(request([catalog("app/en.ftl", "en", source)], active=("en",), fallbacks={{}}))
    print(json.loads(compiled.artifact_json())["revision"] == compiled.revision)
    print(json.loads(compiled.resolve_rich_json("en", "rich", "{{}}", '["link"]'))["segments"][1])
    print(prepare_embedded_format("<script>a();</script>\\n").id[:7])
""")


def test_hashing_needs_no_openssl_digest(tmp_path):
    config = tmp_path / "openssl.cnf"
    config.write_text(BASE_PROVIDER_ONLY)
    env = dict(os.environ, OPENSSL_CONF=str(config))
    code = CHILD.format(support=os.path.dirname(__file__))
    done = subprocess.run([sys.executable, "-c", code], env=env, capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, (done.returncode, done.stderr[-2000:])
    assert done.stdout.splitlines() == [
        hashlib.sha256(b"abc").hexdigest(),
        "True",
        "{'type': 'slot', 'name': 'link'}",
        "sha256:",
    ]
