#!/usr/bin/env bash
# Makes the Windows installer build-win/LUMIDREA-<version>-setup.exe with NSIS (Debian 12, as
# root; installs what is missing). Builds the program first with scripts/build-windows.sh, which
# reuses what the folder already holds (LUMIDREA_HOST_BUILD is passed on to it).
#   bash scripts/package-windows.sh [build folder, default build-win]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$(realpath -m "${1:-build-win}")
bash scripts/install-deps.sh
bash scripts/build-windows.sh "$out" >/dev/null

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/win/CMakeCache.txt")
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "package-windows: no project version in $out/win" >&2; exit 1; }

# The licence as Windows editors show it, and the uninstaller's list of the data files it installed.
sed 's/$/\r/' LICENSE >"$out/LICENSE.txt"
{
  (cd "$out/dat" && find . -type f | sort) | while read -r f; do
    f=${f#./}; printf '  Delete "$INSTDIR\\dat\\%s"\n' "${f//\//\\}"
  done
  (cd "$out/dat" && find . -mindepth 1 -type d | sort -r) | while read -r d; do
    d=${d#./}; printf '  RMDir "$INSTDIR\\dat\\%s"\n' "${d//\//\\}"
  done
} >"$out/dat_uninstall.nsh"

setup=$out/LUMIDREA-$version-setup.exe
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DBUILD="$out" -DROOT="$root" -DOUT="$setup" \
  packaging/windows/lumidrea.nsi
echo "Built $setup"
