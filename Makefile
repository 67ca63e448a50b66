# Front door of the soundboard build: `make test` (sanitized debug build, whole suite),
# `make build` / `make run ARGS=...` (release build and the app), `make bench`, `make clean`.
# Each build type has its own directory under build/, configured once and rebuilt after.

NPROC := $(shell nproc)
# Ninja schedules every target's objects across all cores at once.
GENERATOR := -G Ninja
ARGS ?=

TEST_DIR := build/test
RELEASE_DIR := build/release
BENCH_DIR := build/bench

.PHONY: deps test build run bench clean

deps:
	bash scripts/install-deps

test: deps
	@test -f $(TEST_DIR)/CMakeCache.txt || cmake $(GENERATOR) -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=Debug -DSOUNDBOARD_SANITIZE=ON -DSOUNDBOARD_WERROR=ON
	cmake --build $(TEST_DIR) -j$(NPROC)
	ctest --test-dir $(TEST_DIR) --output-on-failure --no-tests=error -j$(NPROC)

build: deps
	@test -f $(RELEASE_DIR)/CMakeCache.txt || cmake $(GENERATOR) -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSOUNDBOARD_TESTS=OFF
	cmake --build $(RELEASE_DIR) -j$(NPROC)

run: build
	$(RELEASE_DIR)/main/soundboard $(ARGS)

bench: deps
	@test -f $(BENCH_DIR)/CMakeCache.txt || cmake $(GENERATOR) -S . -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=Release -DSOUNDBOARD_BENCH=ON -DSOUNDBOARD_TESTS=OFF
	cmake --build $(BENCH_DIR) -j$(NPROC)
	@set -e; found=0; \
	for bench in $(BENCH_DIR)/bench/bench_*; do \
	  if [ -f "$$bench" ] && [ -x "$$bench" ]; then found=1; echo "== $$bench"; "$$bench"; fi; \
	done; \
	if [ $$found -eq 0 ]; then echo "no benchmarks found under $(BENCH_DIR)/bench/" >&2; exit 1; fi

clean:
	rm -rf build
