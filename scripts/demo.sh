#!/usr/bin/env bash
# Sets up what building needs, builds the programs (not the tests), makes a
# demo shop (once) and starts the suite's menu program E$KOR on it in this
# terminal.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
bash scripts/setup.sh build
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSHOP_TESTS=OFF -DSHOP_BENCH=OFF >/dev/null
cmake --build build -j "$(nproc)"
shop="$root/demo-shop"
if [ ! -f "$shop/Kr1.Mas" ]; then
  mkdir -p "$shop"
  build/bin/shopdata demo "$shop"
fi
cd "$shop"
export SHOP_DRIVE_C="$shop"
export SHOP_PRINTER="${SHOP_PRINTER:-$shop/LPT1.PRN}"
export PATH="$root/build/bin:$PATH"
exec "$root/build/bin/E\$KOR"
