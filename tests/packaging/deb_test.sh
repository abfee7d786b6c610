#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian packages with cpack into a scratch folder and checks each one's control data
# (name, version, maintainer, section, description) and files, that its Depends are exactly the
# packages of the libraries its binaries link plus what is declared by hand, its Recommends and
# Suggests, what each must not pull in (the command line no widget toolkit); installs and purges
# them with dpkg in an empty root, runs lintian and hardening-check, and runs the programs from
# the unpacked packages on their RUNPATH alone: the command line from a root of only what a
# headless box installs.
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
arch=$(dpkg --print-architecture)
packages=$(awk '{ print $1 }' "$here/installed-files.txt" | sort -u)
made=$(cd "$scratch/out" && ls ./*.deb | sed 's|^\./||' | sort)
expected_debs=$(for package in $packages; do echo "${package}_${version}_$arch.deb"; done | sort)
[ "$made" = "$expected_debs" ] || fail "cpack made '$(echo $made)', not '$(echo $expected_debs)'"

# What each package must depend on beyond its libraries, must recommend and suggest, and must
# never pull in. The command line only suggests espeak-ng and festival: on Debian 12 they bring
# the X11 and sound-server client libraries, which a headless box should not get for a voice.
# The three programs that talk live load GStreamer's elements, which no library link names.
talk=gstreamer1.0-plugins-base,gstreamer1.0-plugins-good
talk_rec='gstreamer1.0-plugins-bad,gstreamer1.0-pipewire_|_gstreamer1.0-pulseaudio'
#            package          declared by hand                              recommends                                          suggests   never
declared=$(cat <<TABLE
sonvelle         sonvelle-common_(=_$version),qt6-qpa-plugins,$talk  flite,festival,festvox-us-slt-hts,espeak-ng,fonts-dejavu-core,sonvelle-cli_(=_$version),$talk_rec  -          -
sonvelle-cli     sonvelle-common_(=_$version),$talk            systemd,flite,$talk_rec                                       festival,festvox-us-slt-hts,espeak-ng  libqt6gui6,libqt6widgets6,qt6-qpa-plugins,sonvelle-camsim,sonvelle,espeak-ng,festival
sonvelle-camsim  -                                             -                                                   -          sonvelle-common,libqt6gui6,libqt6widgets6,sonvelle,sonvelle-cli
sonvelle-common  -                                             -                                                   -          libqt6gui6,libqt6widgets6,sonvelle,sonvelle-cli
sonvelle-agent   sonvelle-common_(=_$version),$talk            systemd,flite,$talk_rec                                       mosquitto,mosquitto-clients  libqt6gui6,libqt6widgets6,qt6-qpa-plugins,sonvelle,sonvelle-cli,sonvelle-camsim
TABLE
)
table() { awk -v p="$1" -v c="$2" '$1 == p { print $c }' <<<"$declared" | tr ',' '\n' | sed '/^-$/d; s/_/ /g'; }
names() { tr ',' '\n' | sed 's/^ *//; s/ *$//; /^$/d' | sort -u; }

# The package of the system that holds SONAME for the ELF file BINARY, as the loader finds it
# (the library folders are merged into /usr, the package database may name either form).
library_package() {
  local binary=$1 soname=$2 path real candidate
  # "NAME => PATH (address)", or "PATH (address)" for the loader itself.
  path=$(ldd "$binary" | awk -v s="$soname" '$1 == s { print $3 } substr($1, length($1) - length(s)) == "/" s { print $1 }')
  [ -n "$path" ] && [ "$path" != "not" ] || return 1
  real=$(realpath "$path")
  for candidate in "$path" "$real" "/usr${path#/usr}" "${path#/usr}" "/usr${real#/usr}" "${real#/usr}"; do
    dpkg -S "$candidate" 2>/dev/null | head -n 1 | cut -d: -f1 && return 0
  done
  return 1
}

for package in $packages; do
  deb=$scratch/out/${package}_${version}_$arch.deb
  [ -f "$deb" ] || continue
  field() { dpkg-deb --field "$deb" "$1"; }
  [ "$(field Package)" = "$package" ] || fail "$package: Package is '$(field Package)'"
  [ "$(field Version)" = "$version" ] || fail "$package: Version is '$(field Version)', not $version"
  [ "$(field Architecture)" = "$arch" ] || fail "$package: Architecture is '$(field Architecture)'"
  [ "$(field Source)" = sonvelle ] || fail "$package: Source is '$(field Source)', not sonvelle"
  grep -qE '^[^<]+ <[^@ ]+@[^> ]+>$' <<<"$(field Maintainer)" || fail "$package: Maintainer '$(field Maintainer)' is no name and address"
  [ -n "$(field Section)" ] || fail "$package: no Section"
  [ "$(field Description | wc -l)" -ge 3 ] || fail "$package: the Description has no long text"
  awk 'length > 80 { exit 1 }' <<<"$(field Description)" || fail "$package: a Description line is longer than 80 characters"
  # Each package says in its summary what it holds, so no two summaries are the same.
  summary=$(field Description | head -n 1)
  grep -qxF -- "$summary" "$scratch/summaries" 2>/dev/null && fail "$package: its summary '$summary' is another package's too"
  echo "$summary" >>"$scratch/summaries"

  # Exactly its files, owned by root.
  listed=$(dpkg-deb --contents "$deb")
  files=$(awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' <<<"$listed" | sort)
  expected=$(listed_files "$here/installed-files.txt" "$private_libdir" "$package")
  if [ "$files" != "$expected" ]; then
    fail "$package: its files differ from installed-files.txt (< expected, > packaged):"
    diff <(echo "$expected") <(echo "$files") | grep '^[<>]'
  fi
  awk '$2 != "root/root" { exit 1 }' <<<"$listed" || fail "$package: files not owned by root/root"

  # Depends: the package of every library its binaries link (the private one aside), and what
  # the table declares; no more, so a library linked later shows up here by itself.
  dpkg-deb -x "$deb" "$scratch/$package"
  dpkg-deb -x "$deb" "$scratch/all"
  from_libraries=$(
    find "$scratch/$package" -type f \( -path '*/bin/*' -o -name '*.so' \) | while read -r binary; do
      readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | grep -v '^libsonvelle_' |
        while read -r soname; do library_package "$binary" "$soname" || echo "?$soname"; done
    done | sort -u
  )
  grep '^?' <<<"$from_libraries" && fail "$package: no system package found for the libraries above"
  want=$( (grep -v '^?' <<<"$from_libraries"; table "$package" 2) | sort -u)
  got=$(field Depends | names)
  # dpkg-shlibdeps gives versions; the table's own entries keep theirs, the others are compared by name.
  got_names=$(sed 's/ (.*//' <<<"$got" | sort -u)
  want_names=$(sed 's/ (.*//' <<<"$want" | sort -u)
  if [ "$got_names" != "$want_names" ]; then
    fail "$package: Depends are not its libraries' packages plus the declared ones (< wanted, > got):"
    diff <(echo "$want_names") <(echo "$got_names") | grep '^[<>]'
  fi
  for exact in $(table "$package" 2 | grep ' (' | tr ' ' '_'); do
    grep -qxF "${exact//_/ }" <<<"$got" || fail "$package: Depends lacks '${exact//_/ }': $(field Depends)"
  done
  [ "$(field Recommends | names)" = "$(table "$package" 3 | sort -u)" ] ||
    fail "$package: Recommends are '$(field Recommends)', not '$(table "$package" 3 | paste -sd,)'"
  [ "$(field Suggests | names)" = "$(table "$package" 4 | sort -u)" ] ||
    fail "$package: Suggests are '$(field Suggests)', not '$(table "$package" 4 | paste -sd,)'"
  for never in $(table "$package" 5); do
    grep -qx "$never" <<<"$got_names" && fail "$package: depends on $never: $(field Depends)"
    grep -qx "$never" <<<"$(field Recommends | names | sed 's/ (.*//')" &&
      fail "$package: recommends $never: $(field Recommends)"
  done
  for binary in "$scratch/$package"/usr/bin/*; do
    [ -e "$binary" ] || continue
    if file "$binary" | grep -q 'not stripped'; then fail "$(basename "$binary") is not stripped"; fi
  done
done

# A headless box installs the command line and what it depends on of ours: it runs from there,
# loads the finder library from that root and, on this system, no widget or GUI library at all.
headless=$scratch/headless
for package in sonvelle-common sonvelle-cli; do dpkg-deb -x "$scratch/out/${package}_${version}_$arch.deb" "$headless"; done
check_program_runs "$headless/usr/bin/sonvelle-cli" sonvelle-cli "$version" "$headless/usr/$private_libdir"
gui=$(bare LD_TRACE_LOADED_OBJECTS=1 "$headless/usr/bin/sonvelle-cli" | grep -E 'libQt6(Gui|Widgets)|libX11|libxcb|libGL' )
[ -z "$gui" ] || fail "sonvelle-cli loads GUI libraries on a headless box: $gui"

# dpkg installs the four together into an empty root and removes them without a trace. The
# system's libraries are not in that root (hence --force-depends), but ours must all be there.
dpkgroot=$scratch/dpkgroot
mkdir -p "$dpkgroot"/var/lib/dpkg/{info,updates,triggers}
touch "$dpkgroot"/var/lib/dpkg/{status,available}
debs=("$scratch"/out/*.deb)
if dpkg --root="$dpkgroot" --force-depends --log=/dev/null -i "${debs[@]}" >"$scratch/dpkg.log" 2>&1; then
  grep -E 'Package sonvelle[^ ]* is not installed' "$scratch/dpkg.log" &&
    fail "a package depends on one of ours that is not among them (above)"
  installed=$(dpkg-query --root="$dpkgroot" -W -f='${Package} ${Status}\n' | grep -c ' install ok installed$')
  [ "$installed" -eq "${#debs[@]}" ] || fail "dpkg installed $installed of ${#debs[@]} packages: $(cat "$scratch/dpkg.log")"
  # shellcheck disable=SC2086
  dpkg --root="$dpkgroot" --force-depends --log=/dev/null --purge $packages >>"$scratch/dpkg.log" 2>&1 ||
    fail "dpkg could not remove the packages: $(cat "$scratch/dpkg.log")"
  left=$(find "$dpkgroot" -path "$dpkgroot/var" -prune -o \( -type f -o -type l \) -print)
  [ -z "$left" ] || fail "files left after the packages were removed: $left"
else
  fail "dpkg could not install the packages together: $(cat "$scratch/dpkg.log")"
fi

# Lintian, as a distribution's archive would run it: no error and no warning in any package
# (overrides, each with its reason, in packaging/debian/lintian-overrides).
if command -v lintian >/dev/null 2>&1; then
  lintian -EIL +pedantic "$scratch"/out/*.deb >"$scratch/lintian.log" 2>&1
  cat "$scratch/lintian.log"
  grep -qE '^[EW]: ' "$scratch/lintian.log" && fail "lintian reports errors or warnings (above)"
else
  fail "lintian is missing (scripts/setup installs it)"
fi

# Every program and library of the packages is hardened as a distribution's are: PIE (for the
# programs), stack protector, checked libc functions, read-only relocations bound at start and
# control-flow protection. hardening-check is in the package devscripts.
if command -v hardening-check >/dev/null 2>&1; then
  # A program carries the control-flow note only when every object linked into it does, the
  # C library's start files included; where even an empty program linked here has none (Debian
  # 12), the note of the build's own objects is checked instead.
  # The check knows only x86's notes.
  checks=()
  echo 'int main(void) { return 0; }' >"$scratch/empty.c"
  if ! [[ $(uname -m) =~ ^(x86_64|i.86)$ ]]; then
    checks=(--nocfprotection)
  elif cc -fcf-protection -o "$scratch/empty" "$scratch/empty.c" 2>/dev/null &&
    ! readelf -n "$scratch/empty" | grep -q 'x86 feature: IBT, SHSTK'; then
    checks=(--nocfprotection)
    objects=$(find "$build/finder" "$build/cli" "$build/camsim" "$build/app" -name '*.o' | head -n 40)
    [ -n "$objects" ] || fail "no object files of the programs in $build to check for control-flow protection"
    for object in $objects; do
      readelf -n "$object" | grep -q 'x86 feature: IBT, SHSTK' || fail "${object#"$build"/} has no control-flow protection note"
    done
  fi
  # Sanitizer builds go without the checked libc functions on purpose (their runtimes wrap the
  # same calls), so there the check leaves them out.
  [ "${SONVELLE_TEST_SANITIZED:-0}" = 1 ] && checks+=(--nofortify)
  while read -r binary; do
    report=$(hardening-check --quiet "${checks[@]}" "$binary" 2>&1) ||
      fail "hardening-check on ${binary#"$scratch"/all/}: $report"
  done < <(find "$scratch/all" -type f \( -path '*/bin/*' -o -name '*.so' \) | sort)
else
  fail "hardening-check is missing (package devscripts; scripts/setup installs it)"
fi

# All four unpacked together: every program runs from there.
for program in sonvelle sonvelle-cli sonvelle-camsim; do
  check_program_runs "$scratch/all/usr/bin/$program" "$program" "$version" "$scratch/all/usr/$private_libdir"
done
finish
