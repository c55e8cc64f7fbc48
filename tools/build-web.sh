#!/usr/bin/env bash
# Installs what is missing and builds the game as a web page: build-web/site/ then holds
# index.html, kalvern.js and kalvern.wasm (and the rest of the site), static files for any
# web server.
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/install-web-deps.sh
# emscripten's optimiser runs under node and needs Debian's node modules.
export NODE_PATH=/usr/share/nodejs
emcmake cmake -S . -B build-web -G Ninja -DCMAKE_BUILD_TYPE=Release -DKALVERN_TESTS=OFF >/dev/null
cmake --build build-web --target kalvern_site -j "${KALVERN_JOBS:-$(nproc)}"
echo "the site is in build-web/site/ (bash tools/serve-web.sh serves it)"
