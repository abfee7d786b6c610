#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The programs in the build tree load their libraries from where their RUNPATH says and nowhere
# else: started from a folder that holds a file named like every library they need, they still
# run, and no RUNPATH entry is empty (the loader reads an empty one as the current folder).
# usage: build_tree_test.sh BUILD_DIR
set -uo pipefail
build=$1
status=0
fail() { echo "FAIL: $*" >&2; status=1; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/sonvelle-buildtree-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

for program in sonvelle sonvelle-cli sonvelle-camsim; do
  binary=$build/bin/$program
  [ -x "$binary" ] || { fail "$binary is missing"; continue; }
  runpath=$(readelf -d "$binary" | sed -n 's/.*(R[UN]*PATH).*\[\(.*\)\]/\1/p')
  case ":$runpath:" in
    *::*) [ -n "$runpath" ] && fail "$program: empty entry in RUNPATH '$runpath'" ;;
  esac
  # A planted file for every library the program loads, so a search of this folder fails loudly.
  while read -r name; do
    printf 'not a library\n' >"$scratch/$name"
  done < <(ldd "$binary" | sed -n 's/^[[:space:]]*\([^ ]*\.so[^ ]*\) =>.*/\1/p')
  [ -n "$(ls "$scratch")" ] || fail "$program: no library names found"
  if ! out=$(cd "$scratch" && env -u LD_LIBRARY_PATH -u LD_PRELOAD "$binary" --version 2>&1); then
    fail "$program does not start from a folder with planted libraries: $out"
  fi
  rm -f "$scratch"/*
done
exit $status
