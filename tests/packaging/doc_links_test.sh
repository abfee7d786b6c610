#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The documents point at what is there: every relative link and picture of README.md and docs/*.md
# names a file of the checkout, and every path an entry of docs/extensions.md gives in its closing
# parenthesis (where the behaviour lives) exists, globs matching at least one file.
# usage: doc_links_test.sh SOURCE_DIR
set -uo pipefail
source=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/check_lib.sh"
cd "$source" || exit 1

for doc in README.md docs/*.md; do
  folder=$(dirname "$doc")
  # [text](target) and ![alt](target), without web addresses and in-page anchors.
  while read -r target; do
    target=${target%%#*}
    [ -n "$target" ] || continue
    [ -e "$folder/$target" ] || fail "$doc links to '$target', which is not there"
  done < <(grep -oE '\]\([^) ]+\)' "$doc" | sed 's/^](//; s/)$//' | grep -vE '^[a-z]+:')
done

# "(app/DlgMany.*, app/ManyGrid.*)": folder paths in parentheses, split at commas; an entry's
# parenthesis may run over a line end.
shopt -s nullglob
count=0
while read -r path; do
  count=$((count + 1))
  # shellcheck disable=SC2206
  matches=($path)
  [ ${#matches[@]} -gt 0 ] && [ -e "${matches[0]}" ] || fail "docs/extensions.md names '$path', which is not there"
done < <(tr '\n' ' ' <docs/extensions.md |
  grep -oE '\((app|audio|bench|camsim|cli|discovery|finder|fleet|fuzz|http|inventory|music|packaging|platform|res|schedule|scripts|tests)/[^)]*\)' |
  sed 's/^(//; s/)$//' | tr ',' '\n' | sed 's/^ *//; s/ *$//' | grep -E '^[a-z]+/[^ ]*$')
[ "$count" -gt 0 ] || fail "no path found in docs/extensions.md: the pattern of this test is out of date"
finish
