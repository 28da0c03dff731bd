# SPDX-FileCopyrightText: 2026 The Korvena developers
# SPDX-License-Identifier: GPL-3.0-or-later

# The two commands: `make run` installs and builds only what the program needs and starts it;
# `make test` adds what the test suites need, builds everything and runs the suites.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
# More options for CMake's first configure of a build directory, or to change one
# (.ci/run: CMAKE_OPTIONS=-DKORVENA_WERROR=ON).
CMAKE_OPTIONS ?=

# CMake's makes run under this one; they need not say which directory they enter and leave.
MAKEFLAGS += --no-print-directory

# The package set-up runs once per build directory and task (the stamp's suffix: program,
# package, format or all), and again when tools/setup.sh changes; `make setup` runs it at any time.
define setup
	@bash tools/setup.sh $(1)
	@mkdir -p $(dir $@) && touch $@
endef

# Configures a build directory, $(2) or else BUILD_DIR, the first time (or after a configure that
# failed), with the test suites when $(1) is ON and the first configure's options $(3) (by default
# a RelWithDebInfo build); later only when CMAKE_OPTIONS asks for a change, or when the suites are
# wanted in a directory configured without them (by `make run`). A directory with the suites
# keeps them, so `make run` after `make test` neither configures nor builds again. CMake says
# only what is worth a notice.
define configure
	@if [ ! -f $(or $(2),$(BUILD_DIR))/CMakeFiles/TargetDirectories.txt ]; then \
		cmake -S . -B $(or $(2),$(BUILD_DIR)) --log-level=NOTICE \
			$(or $(3),-DCMAKE_BUILD_TYPE=RelWithDebInfo) -DBUILD_TESTING=$(1) $(CMAKE_OPTIONS); \
	elif [ -n "$(strip $(CMAKE_OPTIONS))" ] || { [ $(1) = ON ] && \
		! grep -qx 'BUILD_TESTING:BOOL=ON' $(or $(2),$(BUILD_DIR))/CMakeCache.txt; }; then \
		cmake -S . -B $(or $(2),$(BUILD_DIR)) --log-level=NOTICE \
			$(if $(filter ON,$(1)),-DBUILD_TESTING=ON) $(CMAKE_OPTIONS); \
	fi
endef

.PHONY: all setup build run test sanitize fuzz install package format format-check clean

all: build

setup:
	@bash tools/setup.sh all

$(BUILD_DIR)/.setup-%: tools/setup.sh
	$(call setup,$*)
build-sanitize/.setup-all: tools/setup.sh
	$(call setup,all)

# The program and what it reads beside itself: the intro's models in drive_c.
run: $(BUILD_DIR)/.setup-program
	$(call configure,OFF)
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target korvena korvena_models
	./$(BUILD_DIR)/korvena

# Everything the build directory holds: the program, its tools and, once `make test` has
# configured them, the test suites and benchmark programs.
build: $(BUILD_DIR)/.setup-program
	$(call configure,OFF)
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: $(BUILD_DIR)/.setup-all
	$(call configure,ON)
	@cmake --build $(BUILD_DIR) -j $(JOBS)
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 900

# The program and every unit and flow suite under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: build-sanitize/.setup-all
	$(call configure,ON,build-sanitize,-DCMAKE_BUILD_TYPE=Debug -DKORVENA_SANITIZE=ON)
	@cmake --build build-sanitize -j $(JOBS)
	cd build-sanitize && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
		UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --output-on-failure -j $(JOBS) --timeout 900 -E '^e2e_'

# The tree as .clang-format has it; format-check fails on any drift (CI runs it).
FORMATTED = $(shell git ls-files '*.cpp' '*.h')
format: $(BUILD_DIR)/.setup-format
	clang-format -i $(FORMATTED)
format-check: $(BUILD_DIR)/.setup-format
	@clang-format --dry-run -Werror $(FORMATTED) && echo "The tree is formatted as .clang-format says."

# Each libFuzzer target for 60 s from its committed seed corpus.
fuzz: setup
	bash fuzz/run.sh

install: build
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)

# A Debian package of the build: $(BUILD_DIR)/korvena_VERSION_ARCH.deb.
package: $(BUILD_DIR)/.setup-package build
	cd $(BUILD_DIR) && cpack -G DEB

clean:
	rm -rf $(BUILD_DIR) build-sanitize build-fuzz
