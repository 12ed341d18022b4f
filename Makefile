# Convenience entry points. `make test` is the one command that installs what
# is missing (as root), configures, builds and runs every test; `make demo`
# does the same and then checks sample uploads on a demo BBS
# (UPSIEVE_DEMO_UNATTENDED=1 answers the prompts from the script).
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: deps build test demo sanitize-test compile-check bench bench-docs bench-build fuzz clean

deps:
	sh scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

demo: build
	/usr/bin/python3 scripts/demo.py --build $(BUILD)

# The unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize-test: deps
	cmake -S . -B $(BUILD)-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DUPSIEVE_SANITIZE=ON -DUPSIEVE_E2E=OFF
	cmake --build $(BUILD)-asan -j $(JOBS)
	ctest --test-dir $(BUILD)-asan --output-on-failure -j $(JOBS)

# Everything, tests included, compiled (not run) as GCC's Release build (-O3)
# and clang's Debug and Release builds: each must be free of warnings.
compile-check: deps
	cmake -S . -B $(BUILD)-gcc-release -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD)-gcc-release -j $(JOBS)
	for type in Debug Release; do \
		cmake -S . -B $(BUILD)-clang-$$type -G Ninja -DCMAKE_BUILD_TYPE=$$type \
			-DCMAKE_CXX_COMPILER=clang++ && \
		cmake --build $(BUILD)-clang-$$type -j $(JOBS) || exit 1; \
	done

# The benchmarks against their limits, in a Release build of their own (-U
# gives a build directory made with other Release flags the default ones).
bench: bench-build
	$(BUILD)-bench/bench/upsieve_bench --csv $(BUILD)-bench/bench-figures.csv

# One run of the benchmarks written into the documents: docs/bench-figures.csv,
# docs/bench-nodes.png and the table of the README with the machine it ran on.
bench-docs: bench-build
	/usr/bin/python3 scripts/refresh-bench.py $(BUILD)-bench/bench/upsieve_bench

bench-build: deps
	cmake -S . -B $(BUILD)-bench -G Ninja -DCMAKE_BUILD_TYPE=Release \
		-UCMAKE_CXX_FLAGS_RELEASE -DUPSIEVE_E2E=OFF
	cmake --build $(BUILD)-bench -j $(JOBS) --target upsieve_bench

# The libFuzzer targets of tests/fuzz, built with clang++ in a build of their
# own and run FUZZ_SECONDS (60) each; prints the executions per target.
fuzz: deps
	BUILD=$(BUILD) JOBS=$(JOBS) sh scripts/fuzz.sh

clean:
	rm -rf $(BUILD) $(BUILD)-asan $(BUILD)-bench $(BUILD)-fuzz $(BUILD)-gcc-release \
		$(BUILD)-clang-Debug $(BUILD)-clang-Release
