# A thin front for CMake: configure once into build/, then build.
BUILD     ?= build
JOBS      ?= $(shell nproc)
BUILDTYPE ?= RelWithDebInfo
CMAKEFLAGS ?=

.PHONY: all build test test-sanitize run bench fuzz clean deps

all: build

deps:
	@tools/install-deps

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILDTYPE) $(if $(CI),-DTUVELKA_WERROR=ON) $(CMAKEFLAGS)

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# Every test, then the whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer
# (leak checking on), with a shorter event storm.
test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory test-sanitize

test-sanitize: deps
	cmake -S . -B $(BUILD)-sanitize -DCMAKE_BUILD_TYPE=Debug -DTUVELKA_SANITIZE=ON $(if $(CI),-DTUVELKA_WERROR=ON) $(CMAKEFLAGS)
	cmake --build $(BUILD)-sanitize -j $(JOBS)
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 TUVELKA_STORM_SEEDS=10 ctest --test-dir $(BUILD)-sanitize --output-on-failure -j $(JOBS)

run: build
	@tools/run $(BUILD)/tuvelka

bench: build
	@tools/install-deps --bench
	cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	@bench/run-inprocess $(BUILD)
	bench/run --build $(BUILD)

FUZZ_SECONDS ?= 600
fuzz:
	@tools/install-deps --fuzz
	cmake -S fuzz -B $(BUILD)-fuzz -DCMAKE_CXX_COMPILER=clang++-14
	cmake --build $(BUILD)-fuzz -j $(JOBS)
	tools/fuzz $(BUILD)-fuzz $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(BUILD)-sanitize $(BUILD)-fuzz
