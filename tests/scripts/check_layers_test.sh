#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Each case is a small checkout: a layer table, a few files with includes, and what the check
# must say. A case passes when the exit status matches and every expected line is in the output.
set -uo pipefail
check=${1:?usage: check_layers_test.sh PATH/TO/check-layers}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

# Levels 0 (low), 1 (a, b, side by side) and 2 (top); sim beside; tests anything.
doc() {
  cat <<'DOC'
# Architecture
| level | folders | what they hold |
| --- | --- | --- |
| 0 | low | the base |
| 1 | a, b | side by side |
| 2 | top | the front end |

| beside the layers | may use |
| --- | --- |
| sim | low, a/Wire.h |
| tests | anything |

| from | to | why |
| --- | --- | --- |
DOC
  printf '%s\n' "$@"
  cat <<'DOC'

| headers | only in |
| --- | --- |
| Qt Widgets | top, low/ui |
| curl | low |
DOC
}

# run_case NAME EXPECTED_STATUS 'SIDEWAYS ROWS' 'path|line;path|line...' 'expected line' '!unwanted' ...
run_case() {
  local name=$1 want=$2 sideways=$3 files=$4
  shift 4
  local dir="$scratch/$name"
  mkdir -p "$dir/docs"
  # Every placed folder holds a file, so only the case's own files can offend.
  local base="low/Base.h|// base;a/A.h|// a;a/Wire.h|// wire;b/B.h|// b;top/Top.h|// top;sim/Sim.h|// sim;tests/T.cpp|// t"
  local IFS=';'
  for entry in $base${files:+;$files}; do
    mkdir -p "$dir/$(dirname "${entry%%|*}")"
    printf '%s\n' "${entry#*|}" >>"$dir/${entry%%|*}"
  done
  unset IFS
  if [ -n "$sideways" ]; then doc "$sideways" >"$dir/docs/architecture.md"; else doc >"$dir/docs/architecture.md"; fi
  git -C "$dir" init -q && git -C "$dir" add -A
  local out status
  out=$("$check" "$dir" 2>&1)
  status=$?
  local ok=1
  [ "$status" -eq "$want" ] || ok=0
  # A line starting with ! must not be said.
  for line in "$@"; do
    if [ "${line:0:1}" = '!' ]; then
      grep -qF -- "${line:1}" <<<"$out" && ok=0
    else
      grep -qF -- "$line" <<<"$out" || ok=0
    fi
  done
  if [ $ok -eq 0 ]; then
    echo "FAIL $name: status $status (wanted $want), output:"
    sed 's/^/  | /' <<<"$out"
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

run_case clean 0 '' 'top/T.cpp|#include "a/A.h";top/T.cpp|#include "low/Base.h";a/X.cpp|#include "low/Base.h"'
run_case upward 1 '' 'low/L.cpp|#include <string>;low/L.cpp|#include "a/A.h"' \
  'low/L.cpp:2: #include "a/A.h": points up from low/ (level 0) to a/ (level 1)' '!<string>'
run_case sideways_unlisted 1 '' 'a/X.cpp|#include "b/B.h"' \
  'a/X.cpp:1: #include "b/B.h": sideways from a/ to b/, not listed in docs/architecture.md'
run_case sideways_listed 0 '| a | b | a reads what b keeps |' 'a/X.cpp|#include "b/B.h"'
run_case sideways_listed_wrong_way 1 '| a | b | a reads what b keeps |' 'a/X.cpp|#include "b/B.h";b/Y.cpp|#include "a/A.h"' \
  'b/Y.cpp:1: #include "a/A.h": sideways from b/ to a/' '!a/X.cpp'
run_case sideways_stale 1 '| a | b | nobody needs it any more |' '' \
  'the sideways edge a -> b is listed but no include uses it'
run_case front_end_from_below 1 '' 'a/X.cpp|#include "top/Top.h"' \
  'a/X.cpp:1: #include "top/Top.h": points up from a/ (level 1) to top/ (level 2)'
run_case sim_wire_file 0 '' 'sim/S.cpp|#include "a/Wire.h";sim/S.cpp|#include "low/Base.h"'
run_case sim_other_file 1 '' 'sim/S.cpp|#include "a/A.h"' \
  'sim/S.cpp:1: #include "a/A.h": sim/ may use only a/Wire.h, low'
run_case sim_used_by_layer 1 '' 'top/T.cpp|#include "sim/Sim.h"' \
  'top/T.cpp:1: #include "sim/Sim.h": only tests may use sim/'
run_case tests_take_anything 0 '' 'tests/T.cpp|#include "sim/Sim.h";tests/T.cpp|#include "top/Top.h";tests/T.cpp|#include <QWidget>;tests/T.cpp|#include <curl/curl.h>'
run_case product_uses_tests 1 '' 'a/X.cpp|#include "tests/T.h"' \
  'a/X.cpp:1: #include "tests/T.h": only tests may use tests/'
run_case unplaced_folder 1 '' 'extra/E.cpp|#include "low/Base.h"' \
  'extra/E.cpp: folder extra/ has no place in the layer table'
run_case unplaced_target 1 '' 'a/X.cpp|#include "gone/G.h"' \
  'a/X.cpp:1: #include "gone/G.h": gone/ has no place in the layer table'
run_case dotted_path_up 1 '' 'low/L.cpp|#include "low/../a/A.h"' \
  'points up from low/ (level 0) to a/ (level 1)'
run_case widget_header_outside 1 '' 'a/Dlg.cpp|#include <QProgressBar>;low/ui/D.cpp|#include <QProgressBar>;top/T.cpp|#include <QtWidgets/QWidget>' \
  'a/Dlg.cpp:1: #include <QProgressBar>: a Qt Widgets header, allowed only in top, low/ui' \
  '!low/ui/D.cpp' '!top/T.cpp'
run_case widget_header_sibling_folder 1 '' 'low/uikit/D.cpp|#include <QLabel>' \
  'low/uikit/D.cpp:1: #include <QLabel>: a Qt Widgets header'
run_case core_header_anywhere 0 '' 'a/X.cpp|#include <QString>;a/X.cpp|#include <QtCore/QObject>'
run_case curl_outside 1 '' 'b/Net.cpp|#include <curl/curl.h>' \
  'b/Net.cpp:1: #include <curl/curl.h>: a curl header, allowed only in low'
run_case untracked_file_ignored 0 '' ''

# A placed folder that holds nothing: the picture would show what is not there.
dir="$scratch/empty_folder" && mkdir -p "$dir/docs" "$dir/low" "$dir/a" "$dir/b" "$dir/sim" "$dir/tests"
doc >"$dir/docs/architecture.md"
for f in low/L.h a/A.h a/Wire.h b/B.h sim/S.h tests/T.cpp; do echo '// x' >"$dir/$f"; done
git -C "$dir" init -q && git -C "$dir" add -A
if out=$("$check" "$dir" 2>&1) || ! grep -qF 'places top/, which holds no tracked .cpp or .h' <<<"$out"; then
  echo "FAIL empty_folder:"; sed 's/^/  | /' <<<"$out"; failures=$((failures + 1))
else
  echo "ok   empty_folder"
fi

# A file written but not yet added is nobody's layer problem yet.
dir="$scratch/untracked_file_ignored"
echo '#include "top/Top.h"' >"$dir/low/Scratch.cpp"
if ! out=$("$check" "$dir" 2>&1); then
  echo "FAIL untracked file was checked:"; sed 's/^/  | /' <<<"$out"; failures=$((failures + 1))
fi

# Without its table the check refuses rather than passing everything.
dir="$scratch/no_table" && mkdir -p "$dir/docs" "$dir/low" && echo '// x' >"$dir/low/L.h"
echo '# Architecture' >"$dir/docs/architecture.md"
git -C "$dir" init -q && git -C "$dir" add -A
if out=$("$check" "$dir" 2>&1) || ! grep -qF 'has no table headed | level | folders | what they hold |' <<<"$out"; then
  echo "FAIL no_table:"; sed 's/^/  | /' <<<"$out"; failures=$((failures + 1))
else
  echo "ok   no_table"
fi

[ $failures -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
