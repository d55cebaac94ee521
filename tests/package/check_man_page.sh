#!/bin/sh
# Formats the manual page as man(1) does and fails on any warning from the
# formatter (bad macro, unknown escape, line that cannot be set).
set -eu
page="$1"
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
echo "$page: no warnings"
