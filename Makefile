# A thin front for CMake: configure once into build/, then build.
BUILD     ?= build
JOBS      ?= $(shell nproc)
BUILDTYPE ?= RelWithDebInfo
CMAKEFLAGS ?=

.PHONY: all build test run bench fuzz clean deps

all: build

deps:
	@tools/install-deps

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILDTYPE) $(if $(CI),-DTUVELKA_WERROR=ON) $(CMAKEFLAGS)

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

run: build
	@tools/run $(BUILD)/tuvelka

bench: build
	@tools/install-deps --bench
	cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	@bench/run-inprocess $(BUILD)

clean:
	rm -rf $(BUILD)
