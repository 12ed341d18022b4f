# Convenience entry points. `make test` is the one command that installs what
# is missing (as root), configures, builds and runs every test; `make demo`
# does the same and then checks sample uploads on a demo BBS
# (UPSIEVE_DEMO_UNATTENDED=1 answers the prompts from the script).
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: deps build test demo sanitize-test bench fuzz clean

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

# The benchmarks against their limits, in a Release build of their own (-O2:
# GCC 12 at -O3 warns wrongly about string copies, and warnings are errors).
bench: deps
	cmake -S . -B $(BUILD)-bench -G Ninja -DCMAKE_BUILD_TYPE=Release \
		-DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DUPSIEVE_E2E=OFF
	cmake --build $(BUILD)-bench -j $(JOBS) --target upsieve_bench
	$(BUILD)-bench/bench/upsieve_bench

# The libFuzzer targets of tests/fuzz, built with clang++ in a build of their
# own and run FUZZ_SECONDS (60) each; prints the executions per target.
fuzz: deps
	BUILD=$(BUILD) JOBS=$(JOBS) sh scripts/fuzz.sh

clean:
	rm -rf $(BUILD) $(BUILD)-asan $(BUILD)-bench $(BUILD)-fuzz
