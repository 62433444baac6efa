#!/usr/bin/env bash
# Installs what Quillory needs on Debian 12: the missing apt packages of scripts/apt-packages.txt
# and, once the interface exists, its npm packages from the lockfile. Safe to run again: it does
# nothing when everything is in place.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(dirname "$here")"

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing=()
while read -r pkg; do
  pkg="${pkg%%#*}"; pkg="$(echo "$pkg" | xargs)"
  [ -n "$pkg" ] || continue
  status="$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)"
  [ "$status" = "install ok installed" ] || missing+=("$pkg")
done < "$here/apt-packages.txt"

# Some Node.js builds carry npm themselves; Debian's own needs its npm package.
command -v npm >/dev/null 2>&1 || missing+=(npm)

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The interface's packages, from the lockfile; skipped when node_modules already matches it.
if [ -f "$repo/frontend/package-lock.json" ]; then
  stamp="$repo/frontend/node_modules/.package-lock.json"
  if [ ! -f "$stamp" ] || [ "$repo/frontend/package-lock.json" -nt "$stamp" ]; then
    echo "setup: installing the interface's npm packages"
    (cd "$repo/frontend" && npm ci --ignore-scripts --no-audit --no-fund)
  fi
fi
