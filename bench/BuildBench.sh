#!/usr/bin/env bash
# bench_build: how well a build from scratch uses the machine. Copies the source tree (without its
# build folders) to a scratch folder, configures it as `make build` does and builds it with every
# core, the compiler cache off so that every object is compiled; prints the wall time, the CPU time
# of all the compilers and linkers, and the cores they kept busy on average, against the cores the
# machine has, and that as a row of the benchmark table. Usage: bench_build [SOURCE_DIR]
set -euo pipefail

source_dir=${1:-@SOUNDBOARD_SOURCE_DIR@}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/soundboard-build-bench.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

tar -C "$source_dir" --exclude=./build --exclude=./.git -cf - . | tar -C "$scratch" -xf -
cores=$(nproc)
export CCACHE_DISABLE=1

start=$(date +%s.%N)
cmake -G Ninja -S "$scratch" -B "$scratch/build" -DCMAKE_BUILD_TYPE=@SHIPPED_BUILD_TYPE@ -DSOUNDBOARD_TESTS=OFF \
  >"$scratch/configure.log" 2>&1 || { cat "$scratch/configure.log" >&2; exit 1; }
configured=$(date +%s.%N)
cmake --build "$scratch/build" -j"$cores" >"$scratch/build.log" 2>&1 || { tail -20 "$scratch/build.log" >&2; exit 1; }
built=$(date +%s.%N)
# CPU time of the finished children (cmake, ninja and every compiler they ran), user + system.
# `times` runs in this shell (a subshell would have no children of its own): "0m1.5s 0m0.2s" lines.
times >"$scratch/times"
read -r child_user child_sys < <(tail -1 "$scratch/times" | tr 'ms' '  ' | awk '{print $1 * 60 + $2, $3 * 60 + $4}')

awk -v start="$start" -v configured="$configured" -v built="$built" -v user="$child_user" -v sys="$child_sys" \
  -v cores="$cores" 'BEGIN {
    wall = built - start; compile = built - configured; cpu = user + sys
    printf "build from scratch (%s build type): configure %.1f s, build %.1f s, wall %.1f s\n", "@SHIPPED_BUILD_TYPE@", configured - start, compile, wall
    printf "CPU time of the build %.1f s: on average %.1f of the machine'"'"'s %d cores busy (%.0f %%)\n", cpu, cpu / wall, cores, 100 * cpu / wall / cores
    # One build is one round: its ratio is both the least and the median.
    printf "TABLE-ROW\tbuild from scratch with every core (cores kept busy)\t%.1f cores busy, %.0f s wall\tthe machine'"'"'s %d cores\t%.2f\t%.2f\n", cpu / wall, wall, cores, cpu / wall / cores, cpu / wall / cores
  }'
