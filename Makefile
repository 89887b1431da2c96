# Front door of the project: every target sets the machine up first.
BUILD      ?= build
HOME_DIR   ?= $(or $(VARNEL_HOME),$(HOME)/.local/share/varnel-crm)
CMAKE_ARGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
JOBS       ?= $(shell nproc)
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60

.PHONY: all deps configure build run test bench fuzz screenshots help-images package format clean

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	@if [ ! -f $(BUILD)/build.ninja ]; then cmake -S . -B $(BUILD) -G Ninja $(CMAKE_ARGS) $(EXTRA_CMAKE_ARGS); fi

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/src/varnel-crm --home "$(HOME_DIR)"

test: build
	@bash scripts/run-tests.sh $(BUILD)

bench: configure
	@cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	@bash scripts/run-bench.sh $(BUILD)

# The spreadsheet reader under libFuzzer for FUZZ_SECONDS (its own build folder, clang).
fuzz:
	@bash scripts/fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

screenshots: build
	@$(BUILD)/tests/varnel-screenshots $(BUILD)/screenshots

# The guide's pictures: the windows `make screenshots` renders, copied into docs/help/images.
help-images: screenshots
	@bash scripts/help-images.sh $(BUILD)/screenshots

# The Debian package varnel-crm_<version>_<arch>.deb in $(BUILD).
package: build
	@cd $(BUILD) && cpack -G DEB

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(FUZZ_BUILD)
