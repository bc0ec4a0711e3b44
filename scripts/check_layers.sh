#!/usr/bin/env bash
# Fails on an #include that runs back up a layer. The libraries form a stack,
# lowest first; a file may include only its own layer and those below it.
# Usage: check_layers.sh [ROOT]   (ROOT defaults to the source tree)
set -euo pipefail
root=${1:-"$(dirname "$0")/.."}
layers=(platform values frame ui print storage app programs tools)
rank_of() {
  local i
  for i in "${!layers[@]}"; do
    [ "${layers[$i]}" = "$1" ] && { echo "$i"; return; }
  done
  echo -1
}
bad=0
for layer in "${layers[@]}"; do
  [ -d "$root/$layer" ] || continue
  own=$(rank_of "$layer")
  while IFS=: read -r file line text; do
    target=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^/"]+)\/.*/\1/' <<<"$text")
    rank=$(rank_of "$target")
    if [ "$rank" -gt "$own" ]; then
      echo "${file#"$root"/}:$line: $layer includes $target, a layer above it: $text"
      bad=1
    fi
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^/"]+/' "$root/$layer" --include='*.h' --include='*.cpp' || true)
done
[ "$bad" -eq 0 ] && echo "layers: every include runs down the stack"
exit "$bad"
