#!/usr/bin/env bash
# The companion's rooms stand on floors, and a room includes only its own floor and the ones
# below it. Reads every `#include "..."` of every file under companion/ and fails on one that
# climbs, on one that names a folder that is neither a room nor a folder of the core (src/),
# and on a folder of companion/ that the floor list does not know.
#
# Usage: floors.sh TOP   (TOP: the folder that holds companion/ and src/)
set -euo pipefail
top=$1
# Bottom to top; a room includes its own floor and those below it (editor/ may include teach/,
# alg/, the program, every room; a listed room may have no folder yet).
floors=(base diag format common session teach editor alg)
declare -A floor
for i in "${!floors[@]}"; do floor[${floors[$i]}]=$i; done
declare -A core
for d in "$top"/src/*/; do core[$(basename "$d")]=1; done
# The headers the build writes from the core's tables (generated/language.h) stand with the core.
core[generated]=1
if [ "${#core[@]}" -eq 0 ]; then
  echo "floors: no folders under $top/src" >&2
  exit 2
fi

bad=0
for d in "$top"/companion/*/; do
  room=$(basename "$d")
  if [ -z "${floor[$room]+set}" ]; then
    echo "companion/$room/: a folder that the floor list of $0 does not know" >&2
    bad=1
  fi
done

checked=0
while IFS= read -r hit; do
  file=${hit%%:*}
  rest=${hit#*:}
  line=${rest%%:*}
  text=${rest#*:}
  path=${file#companion/}
  if [ "$path" = "${path#*/}" ]; then
    echo "$file: a file of companion/ outside every room" >&2
    bad=1
    continue
  fi
  room=${path%%/*}
  [ -n "${floor[$room]+set}" ] || continue  # already reported above
  target=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*)".*/\1/' <<<"$text")
  folder=${target%%/*}
  checked=$((checked + 1))
  if [ "$folder" = "$target" ]; then
    echo "$file:$line: \"$target\" names no folder (a room's header is included as room/name.h)" >&2
    bad=1
  elif [ -n "${floor[$folder]+set}" ]; then
    if [ "${floor[$folder]}" -gt "${floor[$room]}" ]; then
      echo "$file:$line: $room/ includes \"$target\" from $folder/, a floor above it" >&2
      bad=1
    fi
  elif [ -z "${core[$folder]+set}" ]; then
    echo "$file:$line: \"$target\" is neither in a room of companion/ nor in src/" >&2
    bad=1
  fi
done < <(cd "$top" && grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' companion)

if [ "$checked" -eq 0 ]; then
  echo "floors: no includes found under $top/companion" >&2
  exit 2
fi
if [ "$bad" -ne 0 ]; then
  echo "floors: the rooms, bottom to top: ${floors[*]}" >&2
  exit 1
fi
echo "floors: $checked includes of companion/, none climbs"
