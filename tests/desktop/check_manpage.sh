#!/usr/bin/env bash
# Keeps the manual page from drifting behind the program: every option that
# `belmarro --help` lists has its own entry in belmarro(1), exactly one, and
# the page formats without a warning.
#
#     check_manpage.sh BELMARRO_EXECUTABLE MANPAGE
set -euo pipefail

exe=$1
page=$2

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

help=$(QT_QPA_PLATFORM=offscreen "$exe" --help) || fail "$exe --help failed"

# Qt's help lists each option on a line of its own, indented by two spaces
# ("  -h, --help", "  --database <path-or-url>"); its descriptions are indented
# further, so an option named inside one is not taken for an entry.
mapfile -t options < <(sed -nE 's/^  (-[[:alnum:]], )?--([[:alnum:]][[:alnum:]-]*).*/\2/p' <<<"$help")
[ ${#options[@]} -gt 0 ] || fail "no options found in the output of --help:
$help"

# In the page an option is written \-\-name, and its entry is the line after a
# .TP that sets it in a font: .BR \-h ", " \-\-help  or  .BI \-\-database " PATH".
entries=$(sed -n '/^\.TP/{n;s/\\-/-/g;p}' "$page")
missing=()
twice=()
for option in "${options[@]}"; do
    count=$(grep -Ec "^\.[BIR]+ (.*[ \"])?--$option([ \",]|\$)" <<<"$entries" || true)
    [ "$count" -gt 0 ] || missing+=("--$option")
    [ "$count" -le 1 ] || twice+=("--$option")
done
[ ${#missing[@]} -eq 0 ] || fail "$page has no entry for ${missing[*]} (listed by --help)"
# Two branches that each add an entry can leave it twice after a merge.
[ ${#twice[@]} -eq 0 ] || fail "$page has more than one entry for ${twice[*]}"
echo "$page describes every option of --help: ${options[*]/#/--}"

# The page formats cleanly (groff is part of man-db's installation).
if command -v groff >/dev/null; then
    warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
    [ -z "$warnings" ] || fail "groff warns about $page:
$warnings"
else
    echo "warning: groff not installed; $page not checked for formatting warnings" >&2
fi
