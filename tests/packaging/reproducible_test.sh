#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Debian packages are reproducible without the caller's help: built twice from one build
# tree with no SOURCE_DATE_EPOCH in the environment, they are the same bytes, every member and
# file in them is dated by the newest entry of packaging/debian/changelog, and so are the
# manual pages. A SOURCE_DATE_EPOCH the caller sets is taken instead.
# usage: reproducible_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build=$1 source=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/check_lib.sh"

for tool in dpkg-deb dpkg-parsechangelog ar; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is missing (packages dpkg-dev and binutils; scripts/setup installs them)"
    exit 0
  fi
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/sonvelle-repro-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# Read by dpkg's own parser, not by the build's, so a wrong date in either shows.
epoch=$(dpkg-parsechangelog -l "$source/packaging/debian/changelog" -S Timestamp)
day=$(date -u -d "@$epoch" +%F)

packages() { # OUT [VAR=VALUE...]: cpack into OUT with exactly the given SOURCE_DATE_EPOCH
  local out=$1
  shift
  if ! env -u SOURCE_DATE_EPOCH "$@" cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" \
    >"$out.log" 2>&1; then
    cat "$out.log"
    fail "cpack -G DEB into $(basename "$out") failed"
    finish
  fi
}

# Every time stamp in DEB: its ar members, and the entries of its control and data archives.
check_dates() {
  local deb=$1 want=$2 name dates
  name=$(basename "$deb")
  # ar's verbose listing: mode uid/gid size month day hh:mm year name, in local time.
  dates=$(TZ=UTC ar tv "$deb" | awk '{ print $4, $5, $6, $7 }' | sort -u)
  [ "$dates" = "$(TZ=UTC date -d "@$want" '+%b %-d %H:%M %Y')" ] ||
    fail "$name: ar members dated '$(echo $dates)', not $(date -u -d "@$want")"
  for part in --ctrl-tarfile --fsys-tarfile; do
    dates=$(dpkg-deb "$part" "$deb" | tar -tv --full-time --utc -f - | awk '{ print $4, $5 }' | sort -u)
    [ "$dates" = "$(date -u -d "@$want" '+%F %T')" ] ||
      fail "$name ($part): entries dated '$(echo $dates)', not $(date -u -d "@$want" '+%F %T')"
  done
}

packages "$scratch/first"
sleep 1 # a second run within the same second would hide a time stamp taken from the clock
packages "$scratch/second"
debs=$(cd "$scratch/first" && ls ./*.deb | sed 's|^\./||')
[ -n "$debs" ] || fail "cpack made no .deb"
for deb in $debs; do
  cmp -s "$scratch/first/$deb" "$scratch/second/$deb" || fail "$deb differs between two builds of one tree"
  check_dates "$scratch/first/$deb" "$epoch"
done

# The manual pages carry the same day.
for deb in $debs; do dpkg-deb -x "$scratch/first/$deb" "$scratch/root"; done
for page in "$scratch"/root/usr/share/man/man1/*.1.gz; do
  th=$(zcat "$page" | grep -m1 '^\.TH ')
  [ "$(awk '{ print $4 }' <<<"$th")" = "$day" ] || fail "$(basename "$page"): '$th' is not dated $day"
done
[ -n "$(ls "$scratch"/root/usr/share/man/man1/ 2>/dev/null)" ] || fail "no manual page in the packages"

# The caller's SOURCE_DATE_EPOCH wins over the changelog's.
caller=$((epoch + 86400 + 61))
packages "$scratch/caller" SOURCE_DATE_EPOCH=$caller
for deb in $debs; do check_dates "$scratch/caller/$deb" "$caller"; done
finish
