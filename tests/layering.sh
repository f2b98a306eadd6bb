#!/usr/bin/env bash
# Every include of the module's sources names a header of the file's own
# folder or of a folder in a layer below it (docs/layering.md). Prints each
# include that reaches up or sideways and fails when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

folder_of() {  # path -> "LAYER FOLDER", or nothing for a path outside the module
  case $1 in
    include/*) echo "0 include" ;;
    platform/*) echo "1 platform" ;;
    host/*) echo "2 host" ;;
    request/*) echo "3 request" ;;
    state/*) echo "4 state" ;;
    media/*) echo "5 media" ;;
    window/*) echo "6 window" ;;
    callout/*) echo "7 callout" ;;
    bindings/win32/*) echo "8 bindings/win32" ;;
    bindings/sim/*) echo "8 bindings/sim" ;;
  esac
}

faults=0
while IFS= read -r file; do
  read -r from from_folder < <(folder_of "$file")
  folder=$(dirname "$file")
  while IFS= read -r header; do
    case $header in
      platform_types.h) place="1 platform" ;;   # the binding's types, under platform.h
      qvplayer.h) place="0 include" ;;
      */*) place=$(folder_of "$header") ;;
      *) place=$(folder_of "$folder/$header") ;;  # beside the file
    esac
    if [ -z "$place" ]; then
      echo "$file: includes \"$header\", which is not part of the module"
      faults=$((faults + 1))
      continue
    fi
    read -r to to_folder <<<"$place"
    if [ "$to" -gt "$from" ]; then
      echo "$file: includes \"$header\" from a layer above its own ($to over $from)"
      faults=$((faults + 1))
    elif [ "$to" -eq "$from" ] && [ "$to_folder" != "$from_folder" ]; then
      echo "$file: includes \"$header\" from $to_folder, beside its own folder in layer $to"
      faults=$((faults + 1))
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(git ls-files --cached --others --exclude-standard -- \
           include platform host request state media window callout bindings | grep -E '\.(h|cpp)$')

if [ "$faults" -ne 0 ]; then
  echo "layering: $faults include(s) break the layers of docs/layering.md"
  exit 1
fi
echo "layering: every include of the module stays in its layer or below"
