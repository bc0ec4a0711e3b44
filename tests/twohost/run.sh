#!/usr/bin/env bash
# Runs the two-host tests (the binary given) on a GlusterFS volume that
# scripts/two_hosts.sh serves and mounts in two client namespaces, with the
# client's default settings but quick-read off (see man/shop-settings.7).
# The cut-link tests run on volumes of their own, whose server lets a lost
# client go within seconds (not the 42 s of the defaults): once as they are,
# once with client.strict-locks on.
# Exits 77 (skipped) with one line where this machine cannot make them.
set -uo pipefail
binary=$1
script=$(cd "$(dirname "$0")/../.." && pwd)/scripts/two_hosts.sh
export SHOP_TWOHOST_PREFIX="st$$"
export SHOP_TWOHOST_DIR="/run/shop-twohost-$$"
export SHOP_TWOHOST_SCRIPT="$script"
if ! reason=$(bash "$script" check); then echo "$reason"; exit 77; fi
trap 'bash "$script" down' EXIT
base=${SHOP_TWOHOST_SETTINGS:-performance.quick-read=off}
quick_loss="network.ping-timeout=5 server.keepalive-time=2 server.keepalive-interval=1 server.keepalive-count=2 server.tcp-user-timeout=5"

# round NAME FILTER SETTINGS...: a volume with the settings, the tests of the filter on it.
round() {
  local name=$1 filter=$2; shift 2
  echo "== two hosts: $name ($*)"
  mapfile -t mounts < <(bash "$script" up "$@") || return 1
  [ ${#mounts[@]} -eq 2 ] || return 1
  SHOP_TWOHOST_MOUNTS="${mounts[0]}:${mounts[1]}" \
  SHOP_TWOHOST_NETNS="/run/netns/${SHOP_TWOHOST_PREFIX}c1:/run/netns/${SHOP_TWOHOST_PREFIX}c2" \
  SHOP_TWOHOST_ROUND="$name" \
    timeout -k 5 150 "$binary" --gtest_filter="$filter"
  local status=$?
  bash "$script" down
  return $status
}

failed=0
# shellcheck disable=SC2086
round "default settings" "-LostLink*" $base || failed=1
# shellcheck disable=SC2086
round "a lost client let go quickly" "LostLink*" $base $quick_loss || failed=1
# shellcheck disable=SC2086
round "a lost client let go quickly, strict locks" "LostLink*" $base $quick_loss client.strict-locks=on || failed=1
exit $failed
