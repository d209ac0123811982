#!/usr/bin/env bash
# Builds every program and test with AddressSanitizer and
# UndefinedBehaviorSanitizer into a build folder of its own and runs all the
# tests there. Any sanitizer report fails the stage: the sanitizers stop the
# process at the first report with an exit status no test expects.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${SANITIZE_BUILD:-build-asan}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBACKPLOT_SANITIZE=ON >/dev/null
cmake --build "$build" -j "$(nproc)"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:exitcode=86:strict_string_checks=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1:exitcode=87}
(cd "$build" && ctest --output-on-failure -j "$(nproc)")
