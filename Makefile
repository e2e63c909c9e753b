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

.PHONY: all deps build test play bench clean

all: build

deps:
	@scripts/install-deps

# Configured again when this file changes, so a build folder made before a flag was added gets it.
$(BUILD)/build.ninja: Makefile
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)
	@touch $@

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

play: build
	$(BUILD)/laneshift $(PLAY_ARGS)

bench: build
	@for b in $(BUILD)/bench_*; do echo "== $$b"; $$b --benchmark_min_time=0.2; done

clean:
	rm -rf build build-sanitize
