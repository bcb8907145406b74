#!/usr/bin/env bash
# Builds Corvane and its tests under the sanitizers and runs every test: once under
# AddressSanitizer with UndefinedBehaviorSanitizer (and a short run of the fuzzer, where clang is
# found), once under ThreadSanitizer. Each build has a folder of its own; given "address" or
# "thread", only that one.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scripts/install-deps.sh
kinds=("$@")
[ ${#kinds[@]} -gt 0 ] || kinds=(address thread)
for kind in "${kinds[@]}"; do
    build=build-$kind
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_SANITIZE="$kind" >/dev/null
    cmake --build "$build" -j"$(nproc)"
    labels=()
    [ "$kind" = thread ] && labels=(-LE fuzz)
    # Qt's own libraries are not instrumented: what they leak at exit is theirs, and what they
    # call themselves is left to them (tsan.supp). Tests fork children that go on to run code
    # before they exec, which is theirs to do. A test loads a small seam into the converters'
    # keeper, which is built with the sanitizers, ahead of their runtime.
    (cd "$build" && ASAN_OPTIONS="detect_leaks=0 verify_asan_link_order=0" UBSAN_OPTIONS=print_stacktrace=1 \
        TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 die_after_fork=0 suppressions=$root/scripts/tsan.supp" \
        xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
        ctest --output-on-failure --timeout 900 -j"$(nproc)" "${labels[@]}")
done
