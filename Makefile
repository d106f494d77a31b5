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
	@$(MAKE) --no-print-directory test-windows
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

# The Windows program and its tests, cross-built with mingw-w64 into build-windows/ and run under
# Wine in a prefix of that folder's own.
WINBUILD ?= build-windows

.PHONY: windows test-windows windows-zip

$(WINBUILD)/CMakeCache.txt:
	cmake -S . -B $(WINBUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/MinGW64.cmake -DCMAKE_BUILD_TYPE=$(BUILDTYPE) $(if $(CI),-DTUVELKA_WERROR=ON) $(CMAKEFLAGS)

windows: deps $(WINBUILD)/CMakeCache.txt
	cmake --build $(WINBUILD) -j $(JOBS)

test-windows: windows
	ctest --test-dir $(WINBUILD) --output-on-failure -j $(JOBS)

# The program for Windows users: the exe (its debugging information stripped), the README as
# text with CR LF line ends, and the licence once the tree has one.
WINVERSION = $(shell sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' $(WINBUILD)/CMakeCache.txt)
WINZIP = $(WINBUILD)/tuvelka-$(WINVERSION)-win64.zip
windows-zip: windows
	rm -rf $(WINBUILD)/zip $(WINZIP)
	mkdir -p $(WINBUILD)/zip
	x86_64-w64-mingw32-strip -o $(WINBUILD)/zip/tuvelka.exe $(WINBUILD)/tuvelka.exe
	sed 's/$$/\r/' README.md > $(WINBUILD)/zip/README.txt
	if [ -f LICENSE ]; then sed 's/$$/\r/' LICENSE > $(WINBUILD)/zip/LICENSE.txt; fi
	cd $(WINBUILD)/zip && zip -q -X ../$(notdir $(WINZIP)) *
	rm -rf $(WINBUILD)/zip
	@echo $(WINZIP)
