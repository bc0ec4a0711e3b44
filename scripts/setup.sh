#!/usr/bin/env bash
# Makes sure the Debian packages that a command needs are there, installing
# the missing ones with apt-get.
# Usage: setup.sh build|test|fuzz
#   build  what building the programs needs (scripts/demo.sh)
#   test   that, and what the tests need (scripts/test.sh)
#   fuzz   that, and clang with its fuzzer runtime (the libFuzzer build)
# A package counts as there when what it gives is found (a command, a
# pkg-config module, a terminal description), so nothing reaches the network
# when all are there. One that cannot be installed (offline, not root and no
# sudo, no apt-get) is named for installing by hand, and the script fails.
set -euo pipefail

# libcairo2-dev (its headers; the programs load libcairo2 only for a PDF job)
# and fonts-dejavu-core: reports rendered as PDF pages.
build=(cmake g++ make pkg-config libncurses-dev libcairo2-dev fonts-dejavu-core)
# libsqlite3-dev and sqlite3: the benchmarks' comparisons, built by the test
# command; tmux and ncurses-term (the terminal descriptions of tmux and screen
# on older releases): the end-to-end tests; poppler-utils (pdftotext, pdfinfo,
# pdftoppm): the PDF tests.
# glusterfs-server and glusterfs-client: the two-host test of a shop shared
# between machines.
test=("${build[@]}" libgtest-dev libgmock-dev libsqlite3-dev sqlite3 tmux ncurses-term poppler-utils
      glusterfs-server glusterfs-client)
fuzz=("${build[@]}" clang libclang-rt-dev)

usage() {
  echo "usage: setup.sh build|test|fuzz" >&2
  exit 2
}

# Whether what the package gives is found.
present() {
  case "$1" in
    libncurses-dev) pkg-config --exists ncursesw ;;
    libgtest-dev) pkg-config --exists gtest ;;
    libgmock-dev) pkg-config --exists gmock ;;
    libsqlite3-dev) pkg-config --exists sqlite3 ;;
    libcairo2-dev) pkg-config --exists cairo ;;
    fonts-dejavu-core) [ -f /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf ] ;;
    poppler-utils) command -v pdftotext ;;
    glusterfs-server) [ -x /usr/sbin/glusterd ] ;;
    glusterfs-client) [ -x /usr/sbin/glusterfs ] ;;
    ncurses-term) infocmp tmux-256color && infocmp screen-256color ;;
    clang) command -v clang++ ;;
    libclang-rt-dev) [ -f "$(clang++ -print-file-name=libclang_rt.fuzzer-x86_64.a)" ] ;;
    *) command -v "$1" ;;
  esac >/dev/null 2>&1
}

missing_of() {
  local p
  for p in "$@"; do present "$p" || echo "$p"; done
}

# Runs the command as root: itself when root, else through sudo.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  else
    sudo "$@"
  fi
}

# Why apt-get cannot be used here; nothing when it can.
why_not_apt() {
  if ! command -v apt-get >/dev/null 2>&1; then
    echo "there is no apt-get here (not a Debian system)"
  elif [ "$(id -u)" -ne 0 ] && ! command -v sudo >/dev/null 2>&1; then
    echo "installing needs root, and there is no sudo"
  fi
}

give_up() {
  echo "setup: $1" >&2
  echo "setup: install these packages by hand (Debian names), then run this again: $2" >&2
  exit 1
}

# Installs the packages quietly; apt-get's output is shown when it fails.
install_packages() {
  local output
  echo "setup: installing $*" >&2
  if ! output=$(as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq 2>&1 &&
                as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$@" 2>&1); then
    echo "$output" >&2
    give_up "apt-get could not install them (offline?)" "$*"
  fi
}

[ $# -eq 1 ] || usage
case "$1" in
  build) wanted=("${build[@]}") ;;
  test) wanted=("${test[@]}") ;;
  fuzz) wanted=("${fuzz[@]}") ;;
  *) usage ;;
esac

mapfile -t missing < <(missing_of "${wanted[@]}")
[ ${#missing[@]} -eq 0 ] && exit 0
reason=$(why_not_apt)
[ -n "$reason" ] && give_up "missing: ${missing[*]}; $reason" "${missing[*]}"
install_packages "${missing[@]}"
mapfile -t still < <(missing_of "${missing[@]}")
[ ${#still[@]} -eq 0 ] || give_up "still not found after installing: ${still[*]}" "${still[*]}"
