# SPDX-License-Identifier: MIT
# Checks shared by the install and package tests; each failure is counted and reported, then the
# test goes on, so one run names every fault.

failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

finish() {
  if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed"
    exit 1
  fi
  echo "all checks passed"
  exit 0
}

# The files of LIST ("PACKAGE PATH" a line) that PACKAGE carries; all of them without PACKAGE. Sorted.
listed_files() {
  local list=$1 private_libdir=$2 package=${3:-}
  awk -v package="$package" 'package == "" || $1 == package { print $2 }' "$list" |
    sed "s|@PRIVATE_LIBDIR@|$private_libdir|" | sort
}

# The files (and links) under ROOT are exactly those of the list, no test program or static library more.
check_file_list() {
  local root=$1 list=$2 private_libdir=$3
  local expected actual
  expected=$(listed_files "$list" "$private_libdir")
  actual=$(cd "$root" && find . \( -type f -o -type l \) | sed 's|^\./||' | sort)
  if [ "$expected" != "$actual" ]; then
    fail "installed files differ from $(basename "$list") (< expected, > installed):"
    diff <(echo "$expected") <(echo "$actual") | grep '^[<>]'
  fi
}

# Runs PROGRAM with a bare environment: no library path, no display, no Qt platform.
bare() {
  env -u LD_LIBRARY_PATH -u LD_PRELOAD -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@"
}

# --version and --help print and exit 0 without a display; the finder library, where it is
# needed, is loaded from PRIVATE_DIR.
check_program_runs() {
  local binary=$1 name=$2 version=$3 private_dir=$4
  local out rc
  out=$(bare "$binary" --version 2>&1)
  rc=$?
  [ $rc -eq 0 ] || fail "$name --version exits $rc: $out"
  [ "$(sed -n 1p <<<"$out")" = "$name $version" ] || fail "$name --version says '$(sed -n 1p <<<"$out")'"
  [ "$(sed -n 2p <<<"$out")" = "Copyright (C) 2026 The Sonvelle developers" ] ||
    fail "$name --version gives no copyright line: $out"
  out=$(bare "$binary" --help 2>&1)
  rc=$?
  [ $rc -eq 0 ] || fail "$name --help exits $rc: $out"
  grep -q "^usage: $name" <<<"$out" || fail "$name --help prints no usage line: $out"
  if readelf -d "$binary" | grep -q 'NEEDED.*libsonvelle_finder'; then
    local loaded
    loaded=$(bare LD_TRACE_LOADED_OBJECTS=1 "$binary" | sed -n 's/.*libsonvelle_finder\.so => \([^ ]*\) .*/\1/p')
    if [ -z "$loaded" ] || [ "$(realpath "$loaded")" != "$(realpath "$private_dir")/libsonvelle_finder.so" ]; then
      fail "$name loads the finder library from '$loaded', not from $private_dir"
    fi
  fi
}

# The long options a help text names, one a line, sorted.
options_in() {
  grep -oE -- '--[a-z][a-z-]*' | sort -u
}

# The long options of manual page PAGE (roff writes each '-' as '\-').
options_in_page() {
  zcat "$1" | grep -oE -- '\\-\\-[a-z]([a-z]|\\-)*' | sed 's/\\-/-/g' | sort -u
}

# The page of PROGRAM names every option its help texts (HELP_TEXT) name, and no other.
check_options_documented() {
  local root=$1 program=$2 help_text=$3 section=${4:-1}
  local page=$root/usr/share/man/man$section/$program.$section.gz
  local from_help from_page
  from_help=$(options_in <<<"$help_text")
  from_page=$(options_in_page "$page")
  [ -n "$from_help" ] || fail "$program --help names no option"
  if [ "$from_help" != "$from_page" ]; then
    fail "$program($section) and its --help name different options (< help only, > page only):"
    diff <(echo "$from_help") <(echo "$from_page") | grep '^[<>]'
  fi
}

# The commands sonvelle-cli --help lists.
cli_commands() {
  bare "$1/usr/bin/sonvelle-cli" --help | awk '/^commands:/ { listed = 1; next } listed && NF { print $1 }'
}

# What the completion offers for the words given (the last one is being typed), one a line, sorted.
complete_words() {
  local completion=$1
  shift
  (
    cd "$completion_dir" || exit 1
    # shellcheck disable=SC1090
    source "$completion"
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMPREPLY=()
    _sonvelle_cli
    printf '%s\n' "${COMPREPLY[@]}"
  ) | sed '/^$/d' | sort
}

# The installed completion offers the CLI's own commands and each command's own options,
# slot numbers after --slot, and MP3 files and folders after an upload's --slot K.
check_completion() {
  local root=$1
  local completion=$root/usr/share/bash-completion/completions/sonvelle-cli
  local cli=$root/usr/bin/sonvelle-cli
  bash -n "$completion" || { fail "the completion script does not parse"; return; }
  completion_dir=$(mktemp -d "${TMPDIR:-/tmp}/sonvelle-completion-XXXXXX")
  touch "$completion_dir/first song.mp3" "$completion_dir/LOUD.MP3" "$completion_dir/notes.txt"
  mkdir "$completion_dir/more"

  local commands offered
  commands=$(cli_commands "$root" | sort)
  [ -n "$commands" ] || fail "sonvelle-cli --help lists no command"
  offered=$(complete_words "$completion" sonvelle-cli "" | grep -v '^-')
  [ "$offered" = "$commands" ] || fail "the completion offers commands '$offered', the CLI has '$commands'"
  offered=$(complete_words "$completion" sonvelle-cli "--v")
  [ "$offered" = "--version" ] || fail "the completion offers '$offered' for --v"

  local command from_help
  for command in $commands; do
    from_help=$(bare "$cli" "$command" --help | options_in | grep -vx -- --help)
    offered=$(complete_words "$completion" sonvelle-cli "$command" "--" | grep -vx -- --help)
    [ "$offered" = "$from_help" ] ||
      fail "the completion offers '$(echo $offered)' for $command, its --help names '$(echo $from_help)'"
  done

  local slots
  slots=$(printf '%s\n' 1 2 3 4 5)
  for command in upload play; do
    offered=$(complete_words "$completion" sonvelle-cli "$command" --camera h --slot "")
    [ "$offered" = "$slots" ] || fail "the completion offers '$(echo $offered)' after $command --slot"
  done
  offered=$(complete_words "$completion" sonvelle-cli upload --slot 2 "")
  [ "$offered" = "$(printf '%s\n' 'LOUD.MP3' 'first song.mp3' 'more' | sort)" ] ||
    fail "the completion offers '$offered' for an upload's file"
  offered=$(complete_words "$completion" sonvelle-cli upload --slot 2 a.mp3 --s)
  [ "$offered" = "--slot" ] || fail "the completion offers '$offered' for --s after a file"
  rm -rf "$completion_dir"
}
