#!/usr/bin/env bash
# Prepares a machine for building and testing: system packages, a Python 3.12
# virtual environment in .venv, and the build and test tools inside it.
set -euo pipefail
cd "$(dirname "$0")/.."

APT_PACKAGES=(g++ make pkg-config libicu-dev libgtest-dev ccache clang-format)

missing=()
for pkg in "${APT_PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done
if ((${#missing[@]})); then
  if [[ $(id -u) -eq 0 ]] && command -v apt-get >/dev/null; then
    echo "setup: installing system packages: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  else
    echo "setup: missing system packages: ${missing[*]}" >&2
    echo "setup: install them first, e.g. 'sudo apt-get install ${missing[*]}'" >&2
    exit 1
  fi
fi

find_python() {
  local root candidate
  if command -v pyenv >/dev/null 2>&1; then
    root=$(pyenv root)
  elif [[ -d "$HOME/.pyenv" ]]; then
    root="$HOME/.pyenv"
  fi
  if [[ -n "${root:-}" ]]; then
    for candidate in $(ls -d "$root"/versions/3.12*/bin/python3.12 2>/dev/null | sort -V -r); do
      if [[ -x "$candidate" ]]; then echo "$candidate"; return; fi
    done
  fi
  if command -v python3.12 >/dev/null 2>&1; then
    # a pyenv shim may exist without a 3.12 behind it
    if python3.12 -c 'import sys; assert sys.version_info[:2] == (3, 12)' 2>/dev/null; then
      command -v python3.12; return
    fi
  fi
  return 1
}

if [[ ! -x .venv/bin/python ]] || ! .venv/bin/python -c 'import sys; assert sys.version_info[:2] == (3, 12)' 2>/dev/null; then
  if ! py=$(find_python); then
    echo "setup: no Python 3.12 found (looked in \$(pyenv root)/versions and for python3.12 on PATH)." >&2
    echo "setup: install one, e.g. 'pyenv install 3.12', and run again." >&2
    exit 1
  fi
  echo "setup: creating .venv with $py"
  rm -rf .venv
  "$py" -m venv .venv
fi

stamp=.venv/.requirements-stamp
if [[ ! -f $stamp ]] || ! cmp -s requirements-dev.txt "$stamp"; then
  echo "setup: installing Python build and test tools"
  .venv/bin/python -m pip install -q --upgrade pip
  .venv/bin/python -m pip install -q -r requirements-dev.txt
  cp requirements-dev.txt "$stamp"
fi
