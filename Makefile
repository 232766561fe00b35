# The two set-up commands: `make demo` builds voxa and the stand-ins alone
# (nothing but cmake and a C++20 compiler needed) and runs the example fit;
# `make test` installs whatever the tests need that is missing
# (scripts/install-test-deps.sh), checks the layout of the code (make
# format-check), builds everything with warnings as errors and runs the whole
# test suite, once as released and once under AddressSanitizer and
# UndefinedBehaviorSanitizer, then gives every fuzz target a short run.
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= 2
# the test builds treat warnings as errors (-Wshadow -Wconversion in src/)
WERROR ?= ON
# the build tool that cmake drives is a make of its own: keep its output short
MAKEFLAGS += --no-print-directory

.PHONY: all build build-asan build-fuzz fuzz-smoke demo demo-build test test-deps test-release test-asan format format-check clean

all: build

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DVOXA_TESTS=ON -DVOXA_WERROR=$(WERROR)
	cmake --build $(BUILD) -j$(JOBS)

build-asan:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOXA_SANITIZE=ON -DVOXA_TESTS=ON -DVOXA_WERROR=$(WERROR)
	cmake --build $(ASAN_BUILD) -j$(JOBS)

# The demo leaves the test suite as the build folder has it (built where
# GoogleTest is found, see VOXA_TESTS) and builds only what it runs.
demo-build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j$(JOBS) --target voxa standins

demo: demo-build
	examples/run_demo.sh $(BUILD)

test-deps:
	scripts/install-test-deps.sh

test-release: build
	cd $(BUILD) && ctest --output-on-failure --no-tests=error -j$(JOBS)

test-asan: build-asan
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure --no-tests=error -j$(JOBS)

# the packages first, whatever -j says
test: test-deps
	$(MAKE) format-check test-release test-asan fuzz-smoke

# libFuzzer programs (clang++, AddressSanitizer, UndefinedBehaviorSanitizer)
# and a short run of each from its committed corpus, about a minute in all.
# A longer run of one target: fuzz/run.sh build-fuzz 600 parse0
FUZZ_BUILD ?= build-fuzz
FUZZ_TARGETS ?= list_read format parse0 wrinput file_read_model
FUZZ_SECS ?= 12

build-fuzz:
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOXA_FUZZ=ON -DVOXA_TESTS=OFF
	cmake --build $(FUZZ_BUILD) -j$(JOBS) --target fuzz_all

fuzz-smoke: build-fuzz
	fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECS) $(FUZZ_TARGETS)

# The C++ files of src, tests, bench, fuzz and standins as .clang-format lays
# them out: format rewrites them, format-check names those that differ.
format:
	scripts/format.sh

format-check:
	scripts/format.sh --check

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
