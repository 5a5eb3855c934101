#!/usr/bin/env bash
# Builds the compiled English help "QX70help_GB.chm" in data/help/ from the pages beside it (which
# the help window also opens by name) and the project and contents files in scripts/help/.
# Needs chmcmd (Debian package fp-utils). The results are kept in the repository, so a normal build
# does not need it; run this after changing a page.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
src="$root/scripts/help"
out="$root/data/help"
command -v chmcmd >/dev/null || { echo "chmcmd not found: apt-get install fp-utils" >&2; exit 1; }
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$src"/* "$out"/*.html "$out"/help.css "$work"/
(cd "$work" && chmcmd tervo_help.hhp >/dev/null)
cp "$work/QX70help_GB.chm" "$out/"
echo "written: $out/QX70help_GB.chm from $(ls "$out"/*.html | wc -l) pages"
