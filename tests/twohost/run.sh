#!/usr/bin/env bash
# Runs the two-host tests (the binary given) on a GlusterFS volume that
# scripts/two_hosts.sh serves and mounts in two client namespaces, with the
# client's default settings but quick-read off (see man/shop-settings.7).
# Exits 77 (skipped) with one line where this machine cannot make them.
set -uo pipefail
binary=$1
script=$(cd "$(dirname "$0")/../.." && pwd)/scripts/two_hosts.sh
export SHOP_TWOHOST_PREFIX="st$$"
export SHOP_TWOHOST_DIR="/run/shop-twohost-$$"
if ! reason=$(bash "$script" check); then echo "$reason"; exit 77; fi
trap 'bash "$script" down' EXIT
mapfile -t mounts < <(bash "$script" up "${SHOP_TWOHOST_SETTINGS:-performance.quick-read=off}") || exit 1
[ ${#mounts[@]} -eq 2 ] || exit 1
export SHOP_TWOHOST_MOUNTS="${mounts[0]}:${mounts[1]}"
export SHOP_TWOHOST_NETNS="/run/netns/${SHOP_TWOHOST_PREFIX}c1:/run/netns/${SHOP_TWOHOST_PREFIX}c2"
timeout -k 5 150 "$binary"
