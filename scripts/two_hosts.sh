#!/usr/bin/env bash
# Two hosts sharing a shop directory, on one machine: a server network
# namespace serves a GlusterFS volume of one brick, and two client
# namespaces each mount it through the FUSE client.
#
#   two_hosts.sh up [strict] [OPTION=VALUE]...
#                              make them; prints the two mount points
#   two_hosts.sh down          end the daemons by their PID, unmount, delete
#                              the namespaces and the state directory
#   two_hosts.sh check         exit 0 when this machine can run it, else
#                              print why in one line and exit 77
#   two_hosts.sh run N CMD...  run CMD in client namespace N (1 or 2)
#   two_hosts.sh cut N         cut host N's link to the server (its network
#                              device down); mend N brings it back
#
# "strict" mounts with the client's caches off (direct I/O, no attribute or
# entry caching; write-behind, quick-read, io-cache, read-ahead and
# stat-prefetch off); without it the client has GlusterFS's default settings.
# Each OPTION=VALUE is a volume setting made before the volume starts, for
# example performance.quick-read=off.
# The mounts stay in this machine's mount namespace (the clients are started
# with only their network namespace entered), so any process sees them at
# $SHOP_TWOHOST_DIR/mnt1 and mnt2; their traffic goes through the namespaces.
# A failed "up" tears down what it made.
set -uo pipefail

STATE=${SHOP_TWOHOST_DIR:-/run/shop-twohost}
PREFIX=${SHOP_TWOHOST_PREFIX:-shopth}
SUBNET=${SHOP_TWOHOST_SUBNET:-10.213.77}
SERVER_NS=${PREFIX}srv
VOLUME=shop
SERVER_IP=$SUBNET.1
UP_TIMEOUT=30

say() { echo "two_hosts: $*" >&2; }
client_ns() { echo "${PREFIX}c$1"; }
mount_point() { echo "$STATE/mnt$1"; }

check() {
  local missing=()
  for tool in ip nsenter glusterd gluster glusterfs glusterfsd; do
    command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
  done
  if [ ${#missing[@]} -gt 0 ]; then echo "two hosts: skipped, not installed: ${missing[*]} (scripts/setup.sh installs them)"; return 77; fi
  if [ "$(id -u)" -ne 0 ]; then echo "two hosts: skipped, needs root for network namespaces and mounts"; return 77; fi
  if [ ! -c /dev/fuse ]; then echo "two hosts: skipped, no /dev/fuse"; return 77; fi
  local probe="${PREFIX}probe$$"
  if ! ip netns add "$probe" 2>/dev/null; then echo "two hosts: skipped, cannot make network namespaces"; return 77; fi
  ip netns del "$probe" 2>/dev/null
  return 0
}

# Ends a process by the PID in a file, waiting up to 5 s before SIGKILL.
end_pid_file() {
  local file=$1 pid
  [ -f "$file" ] || return 0
  pid=$(tr -dc 0-9 <"$file")
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.1; done
  kill -9 "$pid" 2>/dev/null
}

# A brick listens on a socket glusterd names in /var/run/gluster ("-S PATH").
remove_brick_socket() {
  local pid; pid=$(tr -dc 0-9 <"$1")
  [ -n "$pid" ] && [ -r "/proc/$pid/cmdline" ] || return 0
  local socket; socket=$(tr '\0' '\n' <"/proc/$pid/cmdline" | grep -A1 -x -- -S | tail -n 1)
  case "$socket" in /var/run/gluster/*.socket) rm -f "$socket" ;; esac
}

down() {
  for n in 1 2; do
    local mnt; mnt=$(mount_point $n)
    if mountpoint -q "$mnt" 2>/dev/null; then timeout 10 umount "$mnt" 2>/dev/null || umount -l "$mnt" 2>/dev/null; fi
    end_pid_file "$STATE/client$n.pid"
  done
  # The brick's and any helper's pid files, written under glusterd's run directory.
  if [ -d "$STATE/run" ]; then
    while IFS= read -r pidfile; do
      remove_brick_socket "$pidfile"
      end_pid_file "$pidfile"
    done < <(find "$STATE/run" -name '*.pid' 2>/dev/null)
  fi
  end_pid_file "$STATE/glusterd.pid"
  for ns in "$SERVER_NS" "$(client_ns 1)" "$(client_ns 2)"; do
    [ -e "/run/netns/$ns" ] || continue
    # Anything still running in the namespace (a station left over), by its PID.
    for pid in $(ip netns pids "$ns" 2>/dev/null); do kill -9 "$pid" 2>/dev/null; done
    ip netns del "$ns" 2>/dev/null
  done
  for n in 1 2; do mountpoint -q "$(mount_point $n)" 2>/dev/null && umount -l "$(mount_point $n)" 2>/dev/null; done
  rm -rf "$STATE"
  local brick_log=${STATE#/}
  rm -f "/var/log/glusterfs/bricks/${brick_log//\//-}-brick.log"
  return 0
}

in_server() { ip netns exec "$SERVER_NS" "$@"; }
cli() { in_server gluster --mode=script --glusterd-sock="$STATE/glusterd.socket" --log-file="$STATE/log/cli.log" "$@"; }

make_namespaces() {
  ip netns add "$SERVER_NS" || return 1
  in_server ip link set lo up
  in_server ip link add br0 type bridge
  in_server ip addr add "$SERVER_IP/24" dev br0
  in_server ip link set br0 up
  for n in 1 2; do
    local ns; ns=$(client_ns $n)
    ip netns add "$ns" || return 1
    ip netns exec "$ns" ip link set lo up
    ip link add "${PREFIX}h$n" netns "$ns" type veth peer name "port$n" netns "$SERVER_NS" || return 1
    in_server ip link set "port$n" master br0 up
    ip netns exec "$ns" ip addr add "$SUBNET.$((n + 1))/24" dev "${PREFIX}h$n"
    ip netns exec "$ns" ip link set "${PREFIX}h$n" up
  done
}

start_server() {
  mkdir -p "$STATE/glusterd" "$STATE/run" "$STATE/log" "$STATE/brick"
  cat >"$STATE/glusterd.vol" <<EOF
volume management
    type mgmt/glusterd
    option working-directory $STATE/glusterd
    option run-directory $STATE/run
    option glusterd-sockfile $STATE/glusterd.socket
    option transport-type socket
    option transport.socket.listen-port 24007
    option transport.socket.bind-address $SERVER_IP
    option ping-timeout 0
    option event-threads 1
end-volume
EOF
  in_server glusterd -f "$STATE/glusterd.vol" -p "$STATE/glusterd.pid" --log-file="$STATE/log/glusterd.log" || return 1
  wait_for "glusterd" cli volume list || return 1
  cli volume create "$VOLUME" "$SERVER_IP:$STATE/brick" force >/dev/null || return 1
  for setting in "${SETTINGS[@]}"; do
    cli volume set "$VOLUME" "${setting%%=*}" "${setting#*=}" >/dev/null || return 1
  done
  if [ "$STRICT" = 1 ]; then
    for option in performance.write-behind performance.quick-read performance.io-cache performance.read-ahead \
                  performance.stat-prefetch performance.open-behind; do
      cli volume set "$VOLUME" "$option" off >/dev/null || return 1
    done
  fi
  cli volume start "$VOLUME" >/dev/null || return 1
}

mount_clients() {
  local strict_options=()
  [ "$STRICT" = 1 ] && strict_options=(--direct-io-mode=enable --attribute-timeout=0 --entry-timeout=0 --negative-timeout=0)
  for n in 1 2; do
    local mnt; mnt=$(mount_point $n)
    mkdir -p "$mnt"
    nsenter --net="/run/netns/$(client_ns $n)" glusterfs --volfile-server="$SERVER_IP" --volfile-id="$VOLUME" \
      --pid-file="$STATE/client$n.pid" --log-file="$STATE/log/client$n.log" "${strict_options[@]}" "$mnt" || return 1
    wait_for "mount $n" mounted "$mnt" || return 1
  done
  chmod 1777 "$(mount_point 1)"
}

mounted() { [ "$(findmnt -n -o FSTYPE "$1" 2>/dev/null)" = fuse.glusterfs ] && stat "$1/." >/dev/null; }

# Retries a command for up to UP_TIMEOUT seconds.
wait_for() {
  local what=$1; shift
  for _ in $(seq $((UP_TIMEOUT * 5))); do "$@" >/dev/null 2>&1 && return 0; sleep 0.2; done
  say "$what did not come up in ${UP_TIMEOUT}s"
  return 1
}

up() {
  if [ -e "/run/netns/$SERVER_NS" ] || [ -d "$STATE" ]; then say "already up (or left over): run down first"; return 1; fi
  mkdir -p "$STATE"
  echo "$STRICT" >"$STATE/strict"
  if make_namespaces && start_server && mount_clients; then
    mount_point 1; mount_point 2
    return 0
  fi
  say "set-up failed; logs:"; tail -n 5 "$STATE"/log/*.log >&2 2>/dev/null
  down
  return 1
}

case "${1:-}" in
  up)
    STRICT=0; SETTINGS=()
    for arg in "${@:2}"; do
      case "$arg" in
        strict) STRICT=1 ;;
        *=*) SETTINGS+=("$arg") ;;
        *) echo "two_hosts: not a setting: $arg" >&2; exit 2 ;;
      esac
    done
    up ;;
  down) down ;;
  check) check ;;
  run) n=$2; shift 2; exec nsenter --net="/run/netns/$(client_ns "$n")" "$@" ;;
  cut) ip -n "$(client_ns "$2")" link set "${PREFIX}h$2" down ;;
  mend) ip -n "$(client_ns "$2")" link set "${PREFIX}h$2" up ;;
  *) echo "usage: $0 up [strict] | down | check | run N COMMAND... | cut N | mend N" >&2; exit 2 ;;
esac
