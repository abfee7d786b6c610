#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the build into a scratch root as a distribution would (prefix /usr, DESTDIR) and checks
# what is there: exactly the expected files, programs that run from there on their RUNPATH alone,
# manual pages that render cleanly and name every option the programs take, a completion that
# offers what the CLI accepts, and metadata that agrees with the project's version.
# usage: install_test.sh BUILD_DIR SOURCE_DIR PRIVATE_LIBDIR VERSION
set -uo pipefail
build=$1 source=$2 private_libdir=$3 version=$4
here=$(cd "$(dirname "$0")" && pwd)
. "$here/check_lib.sh"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/sonvelle-install-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
root=$scratch/root

if ! DESTDIR=$root cmake --install "$build" --prefix /usr >"$scratch/install.log" 2>&1; then
  cat "$scratch/install.log"
  fail "cmake --install failed"
  finish
fi

check_file_list "$root" "$here/installed-files.txt" "$private_libdir"

# The programs run from the scratch root with no help from the environment: no library path,
# no display. The finder library must come from the root's private folder, through RUNPATH.
for program in sonvelle sonvelle-cli sonvelle-camsim sonvelle-agent; do
  check_program_runs "$root/usr/bin/$program" "$program" "$version" "$root/usr/$private_libdir"
done
runpath=$(readelf -d "$root/usr/bin/sonvelle-cli" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
[ "$runpath" = "\$ORIGIN/../$private_libdir" ] || fail "sonvelle-cli RUNPATH is '$runpath'"
if readelf -d "$root/usr/$private_libdir/libsonvelle_finder.so" | grep -q 'R.*PATH'; then
  fail "the finder library carries a search path of its own"
fi

# Manual pages: present, compressed, free of formatter warnings, and true to --help.
for page in sonvelle.1 sonvelle-cli.1 sonvelle-camsim.1 sonvelle-agent.8; do
  file=$root/usr/share/man/man${page##*.}/$page.gz
  gzip -t "$file" 2>/dev/null || { fail "$page.gz is no gzip file"; continue; }
  warnings=$(zcat "$file" | groff -man -ww -z 2>&1)
  [ -z "$warnings" ] || fail "groff warns on $page: $warnings"
  if command -v mandoc >/dev/null 2>&1; then
    warnings=$(zcat "$file" | mandoc -T lint -W warning 2>&1)
    [ -z "$warnings" ] || fail "mandoc warns on $page: $warnings"
  fi
  rendered=$(MANWIDTH=80 man -l "$file" 2>"$scratch/man.err")
  [ -s "$scratch/man.err" ] && fail "man -l $page.gz: $(cat "$scratch/man.err")"
  grep -q "^NAME" <<<"$rendered" || fail "man -l $page.gz shows no NAME section"
  grep -q "Sonvelle $version" <<<"$rendered" || fail "$page does not name version $version"
done
check_options_documented "$root" sonvelle "$(bare "$root/usr/bin/sonvelle" --help)"
check_options_documented "$root" sonvelle-camsim "$(bare "$root/usr/bin/sonvelle-camsim" --help)"
check_options_documented "$root" sonvelle-agent "$(bare "$root/usr/bin/sonvelle-agent" --help)" 8
cli_help=$(
  bare "$root/usr/bin/sonvelle-cli" --help
  for command in $(cli_commands "$root"); do bare "$root/usr/bin/sonvelle-cli" "$command" --help; done
)
check_options_documented "$root" sonvelle-cli "$cli_help"

check_completion "$root"

# Desktop metadata: valid, and the same version everywhere.
if command -v appstreamcli >/dev/null 2>&1; then
  appstreamcli validate --no-net "$root/usr/share/metainfo/io.sonvelle.Sonvelle.metainfo.xml" \
    >"$scratch/appstream.log" 2>&1 || fail "appstreamcli: $(cat "$scratch/appstream.log")"
fi
if command -v desktop-file-validate >/dev/null 2>&1; then
  out=$(desktop-file-validate "$root/usr/share/applications/sonvelle.desktop" 2>&1)
  [ -z "$out" ] || fail "desktop-file-validate: $out"
fi
newest_release=$(grep -o '<release version="[^"]*"' "$root/usr/share/metainfo/io.sonvelle.Sonvelle.metainfo.xml" |
                 head -n 1 | cut -d'"' -f2)
[ "$newest_release" = "$version" ] || fail "the metainfo's newest release is '$newest_release', not $version"
# Debian wants the copyright file and the changelog in every package's own doc folder.
for package in $(awk '{ print $1 }' "$here/installed-files.txt" | sort -u); do
  doc=$root/usr/share/doc/$package
  newest_change=$(zcat "$doc/changelog.gz" | head -n 1 | sed -n 's/^sonvelle (\([^)]*\)).*/\1/p')
  [ "$newest_change" = "$version" ] || fail "$package: the changelog's newest entry is '$newest_change', not $version"
  grep -q "Copyright: 2026 The Sonvelle developers" "$doc/copyright" ||
    fail "$package: the copyright file names no copyright holder"
done
finish
