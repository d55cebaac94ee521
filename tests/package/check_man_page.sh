#!/bin/sh
# Formats the manual page as man(1) does and fails on any warning from the
# formatter (bad macro, unknown escape, line that cannot be set), then checks
# that it describes every command and option the program's --help lists.
# Usage: check_man_page.sh PAGE TOLVA_EXECUTABLE
set -eu
page="$1" program="$2"
warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)"
if [ -n "$warnings" ]; then
  printf '%s\n' "$warnings"
  exit 1
fi
# Each section a reader looks for is there.
for section in NAME SYNOPSIS DESCRIPTION "THE DATA FOLDER" COMMANDS OPTIONS "EXIT STATUS" ENVIRONMENT FILES \
               EXAMPLES "SEE ALSO"; do
  grep -qx "\.SH \"*$section\"*" "$page" || { echo "$page: no $section section"; exit 1; }
done
# The commands and options of "tolva --help", each named in the page.
help="$(QT_QPA_PLATFORM=none "$program" --help)"
words="$(printf '%s\n' "$help" | awk '/^Commands:/ { part = 1; next } /^Options:/ { part = 2; next } /^$/ { part = 0 }
  part == 1 { print $1 } part == 2 { for (i = 1; i <= NF && $i ~ /^-/; i++) { sub(",", "", $i); print $i } }')"
[ -n "$words" ] || { echo "no commands found in tolva --help"; exit 1; }
text="$(LC_ALL=C.UTF-8 MANWIDTH=200 man -E UTF-8 -l -Tutf8 "$page" 2>/dev/null | sed 's/.\x08//g')"
for word in $words; do
  printf '%s\n' "$text" | grep -qF -- "$word" || { echo "$page does not describe \"$word\" of tolva --help"; exit 1; }
done
echo "$page: no warnings, every command and option described"
