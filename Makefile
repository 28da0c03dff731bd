# The two commands: `make run` and `make test` (both install what is missing, then build).
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
# More options for CMake's first configure of a build directory, or to change one
# (.ci/run: CMAKE_OPTIONS=-DKORVENA_WERROR=ON).
CMAKE_OPTIONS ?=

# The package set-up runs once per build directory, and again when tools/setup.sh changes;
# `make setup` runs it at any time.
SETUP_DONE = $(BUILD_DIR)/.setup-done
SANITIZE_SETUP_DONE = build-sanitize/.setup-done

.PHONY: all setup build run test sanitize fuzz install package format format-check clean

all: build

setup:
	@bash tools/setup.sh

$(SETUP_DONE) $(SANITIZE_SETUP_DONE): tools/setup.sh
	@bash tools/setup.sh
	@mkdir -p $(dir $@) && touch $@

$(BUILD_DIR)/CMakeCache.txt: | $(SETUP_DONE)
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_OPTIONS)

build: $(SETUP_DONE) $(BUILD_DIR)/CMakeCache.txt
ifneq ($(strip $(CMAKE_OPTIONS)),)
	cmake -S . -B $(BUILD_DIR) $(CMAKE_OPTIONS)
endif
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	./$(BUILD_DIR)/korvena

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 900

# The program and every unit and flow suite under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: $(SANITIZE_SETUP_DONE)
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DKORVENA_SANITIZE=ON $(CMAKE_OPTIONS)
	cmake --build build-sanitize -j $(JOBS)
	cd build-sanitize && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
		UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --output-on-failure -j $(JOBS) --timeout 900 -E '^e2e_'

# The tree as .clang-format has it; format-check fails on any drift (CI runs it).
FORMATTED = $(shell git ls-files '*.cpp' '*.h')
format:
	clang-format -i $(FORMATTED)
format-check: $(SETUP_DONE)
	@clang-format --dry-run -Werror $(FORMATTED) && echo "The tree is formatted as .clang-format says."

# Each libFuzzer target for 60 s from its committed seed corpus.
fuzz: setup
	bash fuzz/run.sh

install: build
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)

# A Debian package of the build: $(BUILD_DIR)/korvena_VERSION_ARCH.deb.
package: build
	cd $(BUILD_DIR) && cpack -G DEB

clean:
	rm -rf $(BUILD_DIR) build-sanitize build-fuzz
