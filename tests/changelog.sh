#!/usr/bin/env bash
# CHANGELOG.md keeps up with the version: its newest section (after an
# "Unreleased" one, if any) is the version of CMakeLists.txt's project(),
# the versions stand newest first, and each has Added, Changed or Fixed.
#   changelog.sh CHANGELOG.md VERSION
set -euo pipefail
changelog=$1 version=$2
fail() { printf 'changelog: %s\n' "$*" >&2; exit 1; }

[ -f "$changelog" ] || fail "there is no $changelog"
versions=$(sed -n 's/^## \[\([0-9][0-9.]*\)\].*/\1/p' "$changelog")
[ -n "$versions" ] || fail "$changelog has no section of a version (## [$version] - DATE)"
newest=$(head -n 1 <<<"$versions")
[ "$newest" = "$version" ] ||
  fail "$changelog's newest section is $newest, but CMakeLists.txt's project() is $version"
[ "$versions" = "$(sort -r -V <<<"$versions")" ] ||
  fail "$changelog's versions do not stand newest first: $(tr '\n' ' ' <<<"$versions")"
while read -r each; do
  awk -v v="$each" '
    /^## \[/ { inside = index($0, "## [" v "]") == 1; next }
    inside && /^### (Added|Changed|Fixed)$/ { found = 1 }
    END { exit !found }' "$changelog" || fail "the section of $each has no Added, Changed or Fixed"
done <<<"$versions"
echo "changelog: $changelog has a section for $version, the newest of $(wc -l <<<"$versions")"
