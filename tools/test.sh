#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test. Each stage is a
# script in tools/stages/, run in the order of its file name; a stage installs what it
# needs itself (idempotently) and is timed here. Stop at the first failing stage.
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/install-deps.sh

total_start=$(date +%s)
for stage in tools/stages/[0-9]*.sh; do
  name=$(basename "$stage" .sh)
  echo "=== stage $name"
  start=$(date +%s)
  if ! bash "$stage"; then
    echo "=== stage $name FAILED after $(( $(date +%s) - start )) s"
    exit 1
  fi
  echo "=== stage $name passed in $(( $(date +%s) - start )) s"
done
echo "=== all stages passed in $(( $(date +%s) - total_start )) s"
