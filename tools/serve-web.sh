#!/usr/bin/env bash
# Serves the web build on http://127.0.0.1:8080/ (builds it first when it is missing).
# Open that address in a browser to play; Ctrl+C stops the server.
set -euo pipefail
cd "$(dirname "$0")/.."
site=build-web/site
[ -f "$site/kalvern.wasm" ] || ./tools/build-web.sh
port=8080
echo "KALVERN is served at http://127.0.0.1:$port/ (Ctrl+C stops the server)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$site"
