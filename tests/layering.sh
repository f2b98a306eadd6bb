#!/usr/bin/env bash
# Every include of the module's sources names a header of the file's own
# folder or of a folder below it (docs/layering.md). Prints each include that
# reaches up and fails when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

layer_of() {  # path -> layer number, or nothing for a path outside the module
  case $1 in
    include/*) echo 0 ;;
    platform/win32/* | platform/sim/*) echo 7 ;;
    platform/*) echo 1 ;;
    host/*) echo 2 ;;
    state/*) echo 3 ;;
    media/*) echo 4 ;;
    window/*) echo 5 ;;
    callout/*) echo 6 ;;
  esac
}

faults=0
while IFS= read -r file; do
  from=$(layer_of "$file")
  folder=$(dirname "$file")
  while IFS= read -r header; do
    case $header in
      platform_types.h) to=1 ;;                 # the binding's types, under platform.h
      qvplayer.h) to=0 ;;
      */*) to=$(layer_of "$header") ;;
      *) to=$(layer_of "$folder/$header") ;;    # beside the file
    esac
    if [ -z "$to" ]; then
      echo "$file: includes \"$header\", which is not part of the module"
      faults=$((faults + 1))
    elif [ "$to" -gt "$from" ]; then
      echo "$file: includes \"$header\" from a layer above its own ($to over $from)"
      faults=$((faults + 1))
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(git ls-files --cached --others --exclude-standard -- include platform host state media window callout | grep -E '\.(h|cpp)$')

if [ "$faults" -ne 0 ]; then
  echo "layering: $faults include(s) break the layers of docs/layering.md"
  exit 1
fi
echo "layering: every include of the module stays in its layer or below"
