#!/usr/bin/env bash
# Fetches the menu's three Barlow Condensed faces and their licence into
# build/fonts, which the build copies into its assets. The build falls back to
# DejaVu's condensed faces when this cannot run; font files are never committed.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
cache="$here/build/fonts"
faces=(BarlowCondensed-Medium.ttf BarlowCondensed-SemiBold.ttf BarlowCondensed-BoldItalic.ttf)

have_all=1
for f in "${faces[@]}"; do [ -s "$cache/$f" ] || have_all=0; done
[ $have_all = 1 ] && exit 0

command -v npm >/dev/null || { echo "fonts: npm not found; the build uses DejaVu"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# npm pack only downloads the tarball: no install scripts run.
(cd "$work" && npm pack --silent @expo-google-fonts/barlow-condensed@0.4.1 >/dev/null)
tarball=$(ls "$work"/*.tgz)
mkdir -p "$work/x"
tar -xzf "$tarball" -C "$work/x"
mkdir -p "$cache"
# The package keeps each weight in a folder of its own.
declare -A from=(
  [BarlowCondensed-Medium.ttf]=500Medium/BarlowCondensed_500Medium.ttf
  [BarlowCondensed-SemiBold.ttf]=600SemiBold/BarlowCondensed_600SemiBold.ttf
  [BarlowCondensed-BoldItalic.ttf]=700Bold_Italic/BarlowCondensed_700Bold_Italic.ttf
)
for f in "${faces[@]}"; do
  src="$work/x/package/${from[$f]}"
  [ -s "$src" ] || { echo "fonts: ${from[$f]} not in the package"; exit 1; }
  cp "$src" "$cache/$f"
done
[ -s "$work/x/package/LICENSE_FONT" ] && cp "$work/x/package/LICENSE_FONT" "$cache/OFL.txt"
echo "fonts: Barlow Condensed faces in $cache"
