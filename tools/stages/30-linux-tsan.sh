#!/usr/bin/env bash
# The audio and wave-out tests under ThreadSanitizer: the only code with two threads.
# Usage: 30-linux-tsan.sh [build|test|all]
# ci: build build jobs=2/7
# ci: test unit
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
exec bash "$(dirname "$0")/sanitizer.sh" "${1:-all}" build-tsan thread '(^|[.])(Audio|WaveOut)'
