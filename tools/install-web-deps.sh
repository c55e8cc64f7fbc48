#!/usr/bin/env bash
# Installs what the web build, its tests and its benchmark need: Debian's emscripten, the
# PNG decoder it compiles in, Chromium, node and npm, and the node packages pinned in
# tests/e2e/web/package-lock.json (puppeteer-core, which drives the installed Chromium and
# never downloads a browser of its own). Idempotent: returns at once when all is there.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(emscripten libstb-dev chromium python3 sox cmake ninja-build)
# npm comes with some node builds and is a package of its own with Debian's.
command -v npm >/dev/null 2>&1 || PACKAGES+=(npm)
command -v node >/dev/null 2>&1 || PACKAGES+=(nodejs)

# shellcheck source=tools/apt-missing.sh
source tools/apt-missing.sh
apt_install_missing "${PACKAGES[@]}"

# The node packages, exactly as locked; redone only when the lock file changes.
lock=tests/e2e/web/package-lock.json
stamp=tests/e2e/web/node_modules/.kalvern-lock
want=$(sha256sum "$lock" | cut -d' ' -f1)
if [ "$(cat "$stamp" 2>/dev/null)" != "$want" ]; then
  echo "installing node packages from $lock"
  (cd tests/e2e/web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
  echo "$want" > "$stamp"
fi
