#!/usr/bin/env bash
# Installs what the build, the tests and the demo need (Debian packages).
set -euo pipefail
# libsqlite3-dev and sqlite3: the benchmarks' comparisons (skipped without them);
# clang and libclang-rt-dev (its sanitizer and fuzzer runtimes): the fuzz build;
# tmux and ncurses-term (terminfo of tmux, screen and others): end-to-end tests;
# glusterfs-server and glusterfs-client: the two-host tests (scripts/two_hosts.sh).
packages=(cmake g++ make pkg-config libncurses-dev libgtest-dev libgmock-dev
          libsqlite3-dev sqlite3 clang libclang-rt-dev tmux ncurses-term
          glusterfs-server glusterfs-client)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
fi
