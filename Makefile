# make run  - install missing packages, build, start the program
# make test - the same set-up, then every test (plus the core tests under ASan/UBSan)
# make install [PREFIX=/usr/local] [DESTDIR=...] - build for PREFIX and install there

BUILD ?= build
PREFIX ?= /usr/local
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc)

.PHONY: all setup build run test test-asan bench clean install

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

# The Qt-free core (codec, optimiser, colour functions) once more with sanitizers.
test-asan: setup
	cmake -S . -B $(ASAN_BUILD) -DOMBRELT_CORE_ONLY=ON -DOMBRELT_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
	cmake --build $(ASAN_BUILD) -j$(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j$(JOBS)

bench: build
	@for b in $(BUILD)/bin/ombrelt-bench-*; do echo "== $$b"; $$b || exit 1; done

# The program looks for its language files under the prefix it was configured with.
install: setup
	cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	cmake --build $(BUILD) -j$(JOBS)
	cmake --install $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
