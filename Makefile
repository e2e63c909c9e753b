# The two commands of the README: `make play` and `make test`. Both install what is missing first.
SANITIZE ?= 0
ifeq ($(SANITIZE),1)
  BUILD ?= build-sanitize
  CMAKE_FLAGS += -DLANESHIFT_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
  # Leaks kept by system libraries until exit (fontconfig, SDL, the sound stack) are suppressed.
  export LSAN_OPTIONS = suppressions=$(CURDIR)/scripts/sanitizer/lsan.supp:print_suppressions=0
  export UBSAN_OPTIONS = print_stacktrace=1:halt_on_error=1
else
  BUILD ?= build
  CMAKE_FLAGS += -DLANESHIFT_SANITIZE=OFF
endif
# Warnings are errors in our own builds; plain cmake (a packager's build) leaves them warnings.
CMAKE_FLAGS += -DLANESHIFT_WERROR=ON
JOBS ?= $(shell nproc)
PLAY_ARGS ?=
PREFIX ?= /usr/local
DESTDIR ?=

# The reliability harness (docs/reliability.md): the long runs and their sizes.
SOAK_RUNS ?= 1000
SOAK_FRAMES ?= 6000
FUZZ_SECONDS ?= 600
KILLS ?= 1000
# Invariants whose breaks are reported but fail no soak (comma-separated names); none today.
SOAK_REPORT_ONLY ?=

.PHONY: all deps deps-play build build-play test play install bench format format-check clean soak fuzz kill-check harness-short sanitize-build fuzz-build

all: build

deps:
	@scripts/install-deps test

deps-play:
	@scripts/install-deps play

# Configured again when this file changes, so a build folder made before a flag was added gets it.
$(BUILD)/build.ninja: Makefile
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)
	@touch $@

# Everything: the game, its data, the tests and benchmarks. A tree first configured by `make
# play` (without the test tools) is configured again once they are installed.
build: deps $(BUILD)/build.ninja
	@grep -q '^LANESHIFT_WITH_TESTS:INTERNAL=1' $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

# Only the game and its data, with only the packages the game needs.
build-play: deps-play $(BUILD)/build.ninja
	cmake --build $(BUILD) --target laneshift -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory harness-short

# A short version of each harness run, after the suite: a few soak runs under the sanitizers,
# a few seconds of fuzzing per target, 20 kills of the store's writer.
harness-short: sanitize-build fuzz-build
	scripts/soak -n 3 -f 3000 -j $(JOBS) -b build-sanitize -r "$(SOAK_REPORT_ONLY)"
	scripts/fuzz -t 5 -b build-fuzz
	$(BUILD)/laneshift_kill_check --kills 20

sanitize-build:
	@$(MAKE) --no-print-directory build SANITIZE=1 BUILD=build-sanitize JOBS=$(JOBS)

fuzz-build: deps
	@[ -f build-fuzz/build.ninja ] || cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLANESHIFT_FUZZ=ON >/dev/null
	cmake --build build-fuzz -j $(JOBS) --target fuzz_options fuzz_script fuzz_store

# The long runs: SOAK_RUNS autopilot runs under the sanitizers, FUZZ_SECONDS per fuzz target,
# KILLS kills of the store's writer.
soak: sanitize-build
	scripts/soak -n $(SOAK_RUNS) -f $(SOAK_FRAMES) -j $(JOBS) -b build-sanitize -r "$(SOAK_REPORT_ONLY)"

fuzz: fuzz-build
	scripts/fuzz -t $(FUZZ_SECONDS) -b build-fuzz

kill-check: build
	$(BUILD)/laneshift_kill_check --kills $(KILLS)

play: build-play
	$(BUILD)/laneshift $(PLAY_ARGS)

# PREFIX/bin/laneshift, PREFIX/share/laneshift (clips, translations), the desktop entry, icons
# and metainfo; DESTDIR stages the whole tree elsewhere (for packaging).
install: build-play
	DESTDIR=$(DESTDIR) cmake --install $(BUILD) --prefix $(PREFIX)

bench: build
	@for b in $(BUILD)/bench_*; do echo "== $$b"; $$b --benchmark_min_time=0.2; done

clean:
	rm -rf build build-sanitize build-fuzz

# The sources clang-format keeps in one shape (.clang-format at the root), with the version
# install-deps pins: another version formats some constructs differently.
CLANG_FORMAT ?= clang-format-14
FORMAT_FILES = $(shell git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' \
                 'tools/*.cpp' 'tools/*.h' 'fuzz/*.cpp' 'fuzz/*.h')

format:
	@$(CLANG_FORMAT) -i $(FORMAT_FILES)

format-check: deps
	@$(CLANG_FORMAT) --dry-run --Werror $(FORMAT_FILES) && echo "format-check: $(words $(FORMAT_FILES)) files formatted"
