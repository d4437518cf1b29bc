# make run  - install missing packages, build, start the program
# make test - the same set-up, then every test, then every test again under ASan/UBSan
# make fuzz - every fuzz target for FUZZ_SECONDS each (clang, ASan/UBSan)
# make install [PREFIX=/usr/local] [DESTDIR=...] - build for PREFIX and install there

BUILD ?= build
PREFIX ?= /usr/local
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60

.PHONY: all setup build run test test-asan fuzz fuzz-build bench clean install

all: build

setup:
	@scripts/setup.sh

build: setup
	cmake -S . -B $(BUILD)
	cmake --build $(BUILD) -j$(JOBS)

run: build
	$(BUILD)/bin/ombrelt

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j$(JOBS)
	$(MAKE) test-asan

# Every test once more, the Qt parts too, in a build with AddressSanitizer and UBSan.
# Leak checking stays on; the suppressions cover only leaks inside Qt's and the system's
# own libraries (fonts, the platform plugin), never ours.
test-asan: setup
	cmake -S . -B $(ASAN_BUILD) -DOMBRELT_CORE_ONLY=OFF -DOMBRELT_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
	cmake --build $(ASAN_BUILD) -j$(JOBS)
	cd $(ASAN_BUILD) && QT_QPA_PLATFORM=offscreen \
	  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j$(JOBS)

fuzz-build: setup
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DOMBRELT_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(FUZZ_BUILD) --target fuzzers -j$(JOBS)

fuzz: fuzz-build
	fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

bench: build
	@for b in $(BUILD)/bin/ombrelt-bench-*; do echo "== $$b"; $$b || exit 1; done

# The program looks for its language files under the prefix it was configured with.
install: setup
	cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	cmake --build $(BUILD) -j$(JOBS)
	cmake --install $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
