# Entry points: make run (start the program on its local data folder), make test, make bench.
BUILD   ?= build
JOBS    ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build run test bench fuzz clean

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j$(JOBS)

run: build
	@$(BUILD)/bin/Termiva

# Tests run with a scratch home folder, so nothing they do lands in the user's own.
TEST_HOME = $(abspath $(BUILD))/test-home
test: build
	@rm -rf $(TEST_HOME) && mkdir -p $(TEST_HOME)
	@cd $(BUILD) && HOME=$(TEST_HOME) XDG_CONFIG_HOME=$(TEST_HOME)/.config \
	  XDG_DATA_HOME=$(TEST_HOME)/.local/share XDG_CACHE_HOME=$(TEST_HOME)/.cache \
	  QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j$(JOBS) --timeout 600

bench: deps
	@cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTERMIVA_TESTS=OFF -DTERMIVA_BENCH=ON >/dev/null
	@cmake --build build-bench -j$(JOBS)
	@for b in build-bench/bin/bench_*; do [ -x "$$b" ] && echo "== $$b" && "$$b" || exit 1; done

fuzz: deps
	@cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTERMIVA_TESTS=OFF -DTERMIVA_FUZZ=ON >/dev/null
	@cmake --build build-fuzz -j$(JOBS)

clean:
	rm -rf $(BUILD) build-bench build-fuzz
