#!/usr/bin/env bash
# The layer check names a back-up include with its file and line, and fails.
set -uo pipefail
checker="$1"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/frame" "$tree/storage"
printf '#pragma once\n#include "storage/index_kit.h"\n#include "platform/files.h"\n' >"$tree/frame/dates.h"
printf '#include "frame/dates.h"\n' >"$tree/storage/index_kit.h"
out=$(bash "$checker" "$tree")
status=$?
echo "$out"
[ "$status" -ne 0 ] || { echo "FAIL: the checker passed a back-up include"; exit 1; }
grep -q '^frame/dates.h:2: frame includes storage' <<<"$out" || { echo "FAIL: file and line not named"; exit 1; }
[ "$(grep -c 'includes' <<<"$out")" -eq 1 ] || { echo "FAIL: a downward include was reported"; exit 1; }
echo "ok"
