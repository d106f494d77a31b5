# A thin front for CMake. Every goal that builds first installs the Debian packages it needs, then
# runs CMake's configure step again (cheap when nothing changed), so that CMake looks again for
# what it did not find before: any order of goals works, `make run` then `make bench` included.
# A part the goal needs that CMake still does not find stops it at once with one line naming the
# package (the parts and their packages: cmake/TuvelkaParts.cmake).
BUILD     ?= build
JOBS      ?= $(shell nproc)
BUILDTYPE ?= RelWithDebInfo
CMAKEFLAGS ?=
# Only these CMake targets instead of all (or, for bench-build, instead of the benchmarks).
TARGETS   ?=
# `make install`: where to, and the staging root for packagers.
PREFIX    ?= /usr/local
DESTDIR   ?=
INSTALL_DEPS ?= tools/install-deps

.PHONY: all build test test-sanitize run bench bench-build fuzz deb install clean deps

all: build

deps:
	@$(INSTALL_DEPS)

# $(call configure,<build folder>,<cmake arguments>): the first configure shows CMake's report;
# later ones keep it in <build folder>/configure.log and show it only when they fail. The build
# type and CMAKEFLAGS given on a later command line apply too.
define configure
	@if [ -f $(1)/CMakeCache.txt ]; then \
	    echo "cmake: configuring $(1) again (report in $(1)/configure.log)"; \
	    cmake -S . -B $(1) $(if $(filter command line environment,$(origin BUILDTYPE)),-DCMAKE_BUILD_TYPE=$(BUILDTYPE)) $(CMAKEFLAGS) $(2) >$(1)/configure.log \
	        || { cat $(1)/configure.log; exit 1; }; \
	else \
	    echo "cmake -S . -B $(1) -DCMAKE_BUILD_TYPE=$(BUILDTYPE) $(CMAKEFLAGS) $(2)"; \
	    cmake -S . -B $(1) -DCMAKE_BUILD_TYPE=$(BUILDTYPE) $(CMAKEFLAGS) $(2); \
	fi
endef

# $(call require,<goal>): stops when CMake did not find a part that <goal> needs (the parts of
# TARGETS only, when TARGETS is given), with the packages to install.
define require
	@awk -v goal=$(1) -v only=" $(TARGETS) " ' \
	    $$1 == goal && (only ~ /^ *$$/ || index(only, " " $$2 " ")) { \
	        parts = parts (parts ? ", " : "") $$2; \
	        for (i = 3; i <= NF; i++) if (!index(" " packages " ", " " $$i " ")) packages = packages (packages ? " " : "") $$i } \
	    END { if (parts) { \
	        print "make $(1): " parts " not found by CMake after the install; install " packages ": sudo apt-get install " packages > "/dev/stderr"; \
	        exit 1 } }' $(BUILD)/missing-parts.txt
endef

WERROR = $(if $(CI),-DTUVELKA_WERROR=ON)

build:
	@$(INSTALL_DEPS)
	$(call configure,$(BUILD),$(WERROR))
	cmake --build $(BUILD) -j $(JOBS) $(if $(TARGETS),--target $(TARGETS))

# Every test, then the whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer
# (leak checking on), with a shorter event storm.
test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory test-windows
	@$(MAKE) --no-print-directory test-sanitize

test-sanitize:
	@$(INSTALL_DEPS)
	cmake -S . -B $(BUILD)-sanitize -DCMAKE_BUILD_TYPE=Debug -DTUVELKA_SANITIZE=ON $(WERROR) $(CMAKEFLAGS)
	cmake --build $(BUILD)-sanitize -j $(JOBS)
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 TUVELKA_STORM_SEEDS=10 ctest --test-dir $(BUILD)-sanitize --output-on-failure -j $(JOBS)

run: build
	@tools/run $(BUILD)/tuvelka

# The benchmark programs: the packages of the peer toolkits and the measuring client first, then
# the configure that finds them.
bench-build:
	@$(INSTALL_DEPS) --bench
	$(call configure,$(BUILD),$(WERROR))
	$(call require,bench)
	cmake --build $(BUILD) -j $(JOBS) --target $(or $(TARGETS),tuvelka benchmarks)

bench: bench-build
	@bench/run-inprocess $(BUILD)
	bench/run --build $(BUILD)

# tools/fuzz runs each fuzzer from inside its folder, so it is given the folder's absolute path.
FUZZ_SECONDS ?= 600
fuzz:
	@$(INSTALL_DEPS) --fuzz
	@command -v clang++-14 >/dev/null \
	    || { echo "make fuzz: clang++-14 not found after the install; install clang-14: sudo apt-get install clang-14" >&2; exit 1; }
	@[ -f "$$(clang++-14 -print-resource-dir)/lib/linux/libclang_rt.fuzzer-x86_64.a" ] \
	    || { echo "make fuzz: libFuzzer not found after the install; install libclang-rt-14-dev: sudo apt-get install libclang-rt-14-dev" >&2; exit 1; }
	cmake -S fuzz -B $(BUILD)-fuzz -DCMAKE_CXX_COMPILER=clang++-14
	cmake --build $(BUILD)-fuzz -j $(JOBS)
	tools/fuzz $(abspath $(BUILD)-fuzz) $(FUZZ_SECONDS)

# build/tuvelka_<version>_amd64.deb and its -dbgsym .ddeb, from the install rules.
deb: build
	$(call require,deb)
	cd $(BUILD) && cpack -G DEB

# The program and its desktop files under PREFIX (default /usr/local), below DESTDIR when given;
# the binary stripped.
install: build
	DESTDIR=$(DESTDIR) cmake --install $(BUILD) --prefix $(PREFIX) --strip

# A new goal that needs packages of its own (a cross build, say) follows bench-build: its
# tools/install-deps option, a configure, `$(call require,<goal>)` with its parts listed in
# cmake/TuvelkaParts.cmake, then the build.

clean:
	rm -rf $(BUILD) $(BUILD)-sanitize $(BUILD)-fuzz $(WINBUILD)

# The Windows program and its tests, cross-built with mingw-w64 into build-windows/ and run under
# Wine in a prefix of that folder's own.
WINBUILD ?= build-windows

.PHONY: windows test-windows windows-zip bench-windows

windows:
	@$(INSTALL_DEPS)
	$(call configure,$(WINBUILD),-DCMAKE_TOOLCHAIN_FILE=cmake/MinGW64.cmake $(WERROR))
	cmake --build $(WINBUILD) -j $(JOBS)

test-windows: windows
	ctest --test-dir $(WINBUILD) --output-on-failure -j $(JOBS)

# The in-process benchmarks of the Windows build, run under Wine: the figures are Wine's on this
# machine, with no goal (docs/BENCHMARKS-WINDOWS.md).
bench-windows: windows
	@status=0; bench/run-inprocess $(WINBUILD) || status=$$?; \
	    tests/windows/wine-run $(abspath $(WINBUILD)) --cleanup; exit $$status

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
