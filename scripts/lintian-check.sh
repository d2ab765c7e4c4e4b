#!/usr/bin/env bash
# Runs lintian on Debian packages and fails on any error or warning that
# scripts/lintian-allowed.txt does not name for that package, each with its reason.
#   scripts/lintian-check.sh [--sanitize] <package.deb>...
# --sanitize: the packages are of a build with the sanitizers, which the list allows more.
set -euo pipefail
builds="every"
if [ "${1:-}" = --sanitize ]; then
  builds="every sanitize"
  shift
fi
if [ $# -eq 0 ]; then
  echo "usage: $0 [--sanitize] <package.deb>..." >&2
  exit 2
fi
allowed_file="$(cd "$(dirname "$0")" && pwd)/lintian-allowed.txt"
# "<package> <tag>" of each line allowed for these builds; comments and blank lines left out.
allowed=$(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$allowed_file" |
  awk -v builds=" $builds " 'index(builds, " " $3 " ") { print $1 " " $2 }')
# lintian exits non-zero when it reports an error; what counts is read from its report.
status=0
report=$(lintian --tag-display-limit 0 "$@" 2>"${TMPDIR:-/tmp}/lintian-check.$$.err") || status=$?
errors=$(grep -v '^running with root privileges' "${TMPDIR:-/tmp}/lintian-check.$$.err" || true)
rm -f "${TMPDIR:-/tmp}/lintian-check.$$.err"
[ -z "$report" ] || echo "$report"
bad=0
# lintian's own failure (it exits 2 and reports on standard error), not a finding.
if [ -n "$errors" ] || [ "$status" -gt 1 ]; then
  echo "$errors" >&2
  echo "lintian-check: lintian did not run to its end (exit $status)" >&2
  bad=1
fi
while IFS= read -r line; do
  # "E: qz: tag-name [context]" or "W: qz-dev: tag-name [context]"
  read -r severity package tag _ <<<"$line"
  case $severity in E: | W:) ;; *) continue ;; esac
  package=${package%:}
  if ! grep -qxF "$package $tag" <<<"$allowed"; then
    echo "lintian-check: $package: $tag is not allowed (scripts/lintian-allowed.txt)" >&2
    bad=1
  fi
done <<<"$report"
[ $bad -ne 0 ] || echo "lintian: no error or warning but those scripts/lintian-allowed.txt allows"
exit $bad
