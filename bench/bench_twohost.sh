#!/usr/bin/env bash
# Runs bench_twohost (the binary given, else build/bin/bench_twohost) on the
# two hosts of scripts/two_hosts.sh: with the client's strict settings, then
# with the default settings but quick-read off, as the two-host test has them.
# Needs root. SHOP_TWOHOST_DIR, SHOP_TWOHOST_PREFIX and SHOP_TWOHOST_SUBNET
# name the set-up; BENCH_SECONDS and BENCH_REPEAT go to the benchmark.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
binary=${1:-$root/build/bin/bench_twohost}
script=$root/scripts/two_hosts.sh
prefix=${SHOP_TWOHOST_PREFIX:-shopth}
if ! reason=$(bash "$script" check); then echo "$reason"; exit 77; fi
trap 'bash "$script" down' EXIT
status=0
for settings in strict performance.quick-read=off; do
  echo "== $settings"
  mapfile -t mounts < <(bash "$script" up "$settings") && [ ${#mounts[@]} -eq 2 ] || exit 1
  SHOP_TWOHOST_MOUNTS="${mounts[0]}:${mounts[1]}" SHOP_TWOHOST_NETNS="/run/netns/${prefix}c1:/run/netns/${prefix}c2" \
    "$binary" || status=1
  bash "$script" down
done
exit $status
