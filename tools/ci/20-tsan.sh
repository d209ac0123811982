#!/usr/bin/env bash
# Builds the unit tests with ThreadSanitizer into a build folder of their own
# (the tsan preset's folder) and runs them. The passes over threads hand
# windows between the main thread and the chunk jobs; any race report fails
# the stage: TSan ends the process with a status no test expects.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${TSAN_BUILD:-build-tsan}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBACKPLOT_TSAN=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target unit_tests backplot-render backplot
# A kernel with more address randomisation than this TSan knows fails at
# start with "unexpected memory mapping"; setarch -R runs it without.
run=()
if command -v setarch >/dev/null && setarch "$(uname -m)" -R true 2>/dev/null; then
  run=(setarch "$(uname -m)" -R)
fi
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:exitcode=66:second_deadlock_stack=1}
"${run[@]}" "$build/tests/unit_tests" --gtest_brief=1
