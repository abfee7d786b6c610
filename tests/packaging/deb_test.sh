#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package with cpack into a scratch folder and checks its control data (name,
# version, maintainer, section, the libraries and plugins it depends on) and its files, then runs
# each program from the unpacked package on its RUNPATH alone.
# usage: deb_test.sh BUILD_DIR PRIVATE_LIBDIR VERSION
set -uo pipefail
build=$1 private_libdir=$2 version=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/check_lib.sh"

for tool in dpkg-deb dpkg-shlibdeps; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is missing (package dpkg-dev; scripts/setup installs it)"
    exit 0
  fi
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/sonvelle-deb-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log"
  fail "cpack -G DEB failed"
  finish
fi
deb=$(ls "$scratch"/out/sonvelle_"$version"_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || { fail "no sonvelle_${version}_*.deb in $(ls "$scratch/out")"; finish; }

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = sonvelle ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture is '$(field Architecture)'"
grep -qE '^[^<]+ <[^@ ]+@[^> ]+>$' <<<"$(field Maintainer)" || fail "Maintainer '$(field Maintainer)' is no name and address"
[ -n "$(field Section)" ] || fail "no Section"
[ "$(field Description | wc -l)" -ge 3 ] || fail "the Description has no long text"
awk 'length > 80 { exit 1 }' <<<"$(field Description)" || fail "a Description line is longer than 80 characters"

# What the programs need at run time: what they link (found by dpkg-shlibdeps) and Qt's platform plugins.
depends=$(field Depends | tr ',' '\n' | sed 's/^ *//; s/ *(.*//')
for package in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 libcurl4 libmpg123-0 qt6-qpa-plugins; do
  grep -qx "$package" <<<"$depends" || fail "Depends lacks $package: $(field Depends)"
done
grep -q sonvelle <<<"$depends" && fail "the package depends on a library of its own: $(field Depends)"

# Exactly the installed files, owned by root, none of the private library's in the public folder.
listed=$(dpkg-deb --contents "$deb")
files=$(awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' <<<"$listed" | sort)
expected=$(sed "s|@PRIVATE_LIBDIR@|$private_libdir|" "$here/installed-files.txt" | sort)
if [ "$files" != "$expected" ]; then
  fail "the package's files differ from installed-files.txt (< expected, > packaged):"
  diff <(echo "$expected") <(echo "$files") | grep '^[<>]'
fi
awk '$2 != "root/root" { exit 1 }' <<<"$listed" || fail "files not owned by root/root"

dpkg-deb -x "$deb" "$scratch/root"
for program in sonvelle sonvelle-cli sonvelle-camsim; do
  check_program_runs "$scratch/root/usr/bin/$program" "$program" "$version" "$scratch/root/usr/$private_libdir"
  if file "$scratch/root/usr/bin/$program" | grep -q 'not stripped'; then fail "$program is not stripped"; fi
done
finish
