#!/usr/bin/env bash
# Runs bench_twohost (the binary given, else build/bin/bench_twohost) and
# bench_twohost_reports beside it on the two hosts of scripts/two_hosts.sh:
# with the client's strict settings, then with the default settings but
# quick-read off, as the two-host test has them. The reports' goal is within
# 10 x a local disk when strict, 3 x and 10 s with the defaults.
# Needs root. SHOP_TWOHOST_DIR, SHOP_TWOHOST_PREFIX and SHOP_TWOHOST_SUBNET
# name the set-up; BENCH_SECONDS, BENCH_REPEAT and BENCH_ONLY go to the
# benchmarks; BENCH_PARTS ("commands reports" unless set) picks them, and
# BENCH_SETTINGS the rounds: settings for two_hosts.sh up, a round's apart
# by ";" ("strict;performance.quick-read=off" unless set).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
binary=${1:-$root/build/bin/bench_twohost}
reports=$(dirname "$binary")/bench_twohost_reports
script=$root/scripts/two_hosts.sh
prefix=${SHOP_TWOHOST_PREFIX:-shopth}
parts=${BENCH_PARTS:-commands reports}
if ! reason=$(bash "$script" check); then echo "$reason"; exit 77; fi
trap 'bash "$script" down' EXIT
status=0
IFS=';' read -ra rounds <<<"${BENCH_SETTINGS:-strict;performance.quick-read=off}"
for settings in "${rounds[@]}"; do
  echo "== $settings"
  # shellcheck disable=SC2086
  mapfile -t mounts < <(bash "$script" up $settings) && [ ${#mounts[@]} -eq 2 ] || exit 1
  export SHOP_TWOHOST_MOUNTS="${mounts[0]}:${mounts[1]}" SHOP_TWOHOST_NETNS="/run/netns/${prefix}c1:/run/netns/${prefix}c2"
  case " $parts " in *" commands "*) "$binary" || status=1 ;; esac
  goals=(BENCH_RATIO_GOAL=3 BENCH_SECONDS_GOAL=10)
  case " $settings " in *" strict "*) goals=(BENCH_RATIO_GOAL=10 BENCH_SECONDS_GOAL=inf) ;; esac
  case " $parts " in *" reports "*) env "${goals[@]}" "$reports" || status=1 ;; esac
  bash "$script" down
done
exit $status
