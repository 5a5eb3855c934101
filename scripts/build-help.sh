#!/usr/bin/env bash
# Builds the English help of the program from scripts/help/ into data/help/: the compiled help file
# "QX70help_GB.chm" and the same pages as plain files, which the help window opens by name.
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
cp "$src"/* "$work"/
(cd "$work" && chmcmd tervo_help.hhp >/dev/null)
cp "$work/QX70help_GB.chm" "$out/"
cp "$src"/*.html "$src"/help.css "$out/"
echo "written: $out/QX70help_GB.chm and $(ls "$src"/*.html | wc -l) pages"
