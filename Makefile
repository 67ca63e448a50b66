# Front door of the soundboard build: `make test` (sanitized debug build, whole suite),
# `make build` / `make run ARGS=...` (release build and the app), `make bench` (the same build
# type, with the benchmarks), `make fuzz` (the fuzz targets, each for a bounded time), `make soak`
# (the long reliability runs on the sanitized test build), `make clean`.
# `make install PREFIX=...` installs the release build; `make package` makes its Debian package.
# `make bench` ends with one table of every benchmark's budgets, also written to build/bench/table.md.
# Each build has its own directory under build/, configured once and rebuilt after.

NPROC := $(shell nproc)
# Ninja schedules every target's objects across all cores at once.
GENERATOR := -G Ninja
ARGS ?=

TEST_DIR := build/test
RELEASE_DIR := build/release
BENCH_DIR := build/bench
FUZZ_DIR := build/fuzz
# The long reliability runs: kill trials of the crash test, simulated minutes of the soak run, and
# the seed of their random draws (the kill moments themselves are real time).
SOAK_TRIALS ?= 200
SOAK_MINUTES ?= 60
SOAK_SEED ?= 20261223
# Seconds each fuzz target runs for.
FUZZ_SECONDS ?= 120
# Each fuzz target as NAME:BINARY:SEEDS (its binary under the fuzz build, its seeds in the source
# tree); what a run finds beyond the seeds stays in the build's corpus/NAME.
FUZZ_TARGETS := prefs:prefs/fuzz/prefs_fuzz:prefs/fuzz/seeds scene:fuzz/scene_fuzz:fuzz/seeds/scene \
  script:fuzz/script_fuzz:fuzz/seeds/script remote_config:fuzz/remote_config_fuzz:fuzz/seeds/remote_config \
  ad_settings:fuzz/ad_settings_fuzz:fuzz/seeds/ad_settings
# What `make run` ships and what `make bench` measures: one build type for both. A build folder
# configured with another type is configured again.
SHIPPED_BUILD_TYPE := Release
# Where `make install` puts the release build (bin/, share/); DESTDIR is honoured as usual.
PREFIX ?= /usr/local

.PHONY: deps test build run bench fuzz soak clean

deps:
	bash scripts/install-deps

test: deps
	@test -f $(TEST_DIR)/CMakeCache.txt || cmake $(GENERATOR) -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=Debug -DSOUNDBOARD_SANITIZE=ON -DSOUNDBOARD_WERROR=ON
	cmake --build $(TEST_DIR) -j$(NPROC)
	ctest --test-dir $(TEST_DIR) --output-on-failure --no-tests=error -j$(NPROC)

soak: deps
	@test -f $(TEST_DIR)/CMakeCache.txt || cmake $(GENERATOR) -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=Debug -DSOUNDBOARD_SANITIZE=ON -DSOUNDBOARD_WERROR=ON
	cmake --build $(TEST_DIR) -j$(NPROC) --target reliability_test
	SOUNDBOARD_CRASH_TRIALS=$(SOAK_TRIALS) SOUNDBOARD_SOAK_MINUTES=$(SOAK_MINUTES) SOUNDBOARD_SOAK_SEED=$(SOAK_SEED) \
	  ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0 UBSAN_OPTIONS=print_stacktrace=1 \
	  $(TEST_DIR)/tests/reliability/reliability_test --gtest_filter='CrashSafetyTest.*:SoakTest.*'

build: deps
	@grep -qx 'CMAKE_BUILD_TYPE:STRING=$(SHIPPED_BUILD_TYPE)' $(RELEASE_DIR)/CMakeCache.txt 2>/dev/null || cmake $(GENERATOR) -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=$(SHIPPED_BUILD_TYPE) -DSOUNDBOARD_TESTS=OFF
	cmake --build $(RELEASE_DIR) -j$(NPROC)

run: build
	$(RELEASE_DIR)/main/soundboard $(ARGS)

.PHONY: install package
install: build
	cmake --install $(RELEASE_DIR) --prefix $(PREFIX)

# The Debian package of the release build, written to $(RELEASE_DIR)/.
package: build
	cd $(RELEASE_DIR) && cpack -G DEB

bench: deps
	@grep -qx 'CMAKE_BUILD_TYPE:STRING=$(SHIPPED_BUILD_TYPE)' $(BENCH_DIR)/CMakeCache.txt 2>/dev/null || cmake $(GENERATOR) -S . -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=$(SHIPPED_BUILD_TYPE) -DSOUNDBOARD_BENCH=ON -DSOUNDBOARD_TESTS=OFF
	cmake --build $(BENCH_DIR) -j$(NPROC)
	@found=0; failed=0; out=$(BENCH_DIR)/out; mkdir -p $$out; rm -f $$out/*; \
	for bench in $(BENCH_DIR)/bench/bench_*; do \
	  if [ -f "$$bench" ] && [ -x "$$bench" ]; then found=1; name=$$(basename "$$bench"); echo "== $$bench"; \
	    { "$$bench"; echo $$? >$$out/$$name.rc; } | tee $$out/$$name.txt; \
	    if [ "$$(cat $$out/$$name.rc)" != 0 ]; then echo "$$name failed" >&2; failed=1; fi; \
	  fi; \
	done; \
	if [ $$found -eq 0 ]; then echo "no benchmarks found under $(BENCH_DIR)/bench/" >&2; exit 1; fi; \
	python3 bench/Table.py $$out/*.txt >$(BENCH_DIR)/table.md; \
	echo "== the table (also in $(BENCH_DIR)/table.md)"; cat $(BENCH_DIR)/table.md; exit $$failed

fuzz: deps
	@test -f $(FUZZ_DIR)/CMakeCache.txt || CC=clang CXX=clang++ cmake $(GENERATOR) -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSOUNDBOARD_SANITIZE=ON -DSOUNDBOARD_FUZZ=ON -DSOUNDBOARD_TESTS=OFF
	cmake --build $(FUZZ_DIR) -j$(NPROC) --target $(foreach t,$(FUZZ_TARGETS),$(notdir $(word 2,$(subst :, ,$(t)))))
	@set -e; for target in $(FUZZ_TARGETS); do \
	  name=$${target%%:*}; rest=$${target#*:}; binary=$${rest%%:*}; seeds=$${rest#*:}; \
	  mkdir -p $(FUZZ_DIR)/corpus/$$name; echo "== $$name"; \
	  $(FUZZ_DIR)/$$binary -max_total_time=$(FUZZ_SECONDS) -timeout=10 -print_final_stats=1 \
	    -artifact_prefix=$(FUZZ_DIR)/$$name- $(FUZZ_DIR)/corpus/$$name $$seeds; \
	done

clean:
	rm -rf build
