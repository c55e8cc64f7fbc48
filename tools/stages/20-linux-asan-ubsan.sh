#!/usr/bin/env bash
# The unit tests under AddressSanitizer and UndefinedBehaviorSanitizer.
# Usage: 20-linux-asan-ubsan.sh [build|test|all]
# ci: build build jobs=2/5
# ci: test unit
exec bash "$(dirname "$0")/sanitizer.sh" "${1:-all}" build-asan address,undefined
