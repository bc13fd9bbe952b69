#!/usr/bin/env bash
# Checks the C++ sources under src/ and tests/ against .clang-format, or
# rewrites them in place with --fix. The style is pinned to clang-format 14
# (Debian 12's), since other versions lay some lines out differently.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null; then
  echo "format: clang-format not found; run scripts/setup.sh (as root) or 'apt-get install clang-format'" >&2
  exit 1
fi
version=$(clang-format --version | sed -n 's/.*version \([0-9]*\)\..*/\1/p')
if [[ "$version" != 14 ]]; then
  echo "format: clang-format $version found; the style is checked with version 14" >&2
  exit 1
fi
if [[ "${1:-}" == "--fix" ]]; then
  mode=(-i)
else
  mode=(--dry-run -Werror)
fi
find src tests \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z |
  xargs -0 -P "$(nproc)" -n 32 clang-format --style=file "${mode[@]}"
