# Tervo: `make run` builds and starts the program, `make test` builds and runs every test.
JOBS ?= $(shell nproc)
CTEST_JOBS ?= $(JOBS)

.PHONY: all deps build run test build-test bench clean

all: build

deps:
	@scripts/install-deps.sh

build: deps
	@cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTERVO_TESTS=OFF >/dev/null
	@cmake --build build -j $(JOBS)

run: build
	./build/tervo $(ARGS)

build-test: deps
	@cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTERVO_SANITIZE=ON >/dev/null
	@cmake --build build-test -j $(JOBS)

test: build-test
	cd build-test && QT_QPA_PLATFORM=offscreen \
	  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(CTEST_JOBS) --timeout 600

# Release build of the link benchmarks in build-bench/; prints the exchange/raw ratio.
bench: deps
	@cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTERVO_TESTS=OFF -DTERVO_BENCH=ON >/dev/null
	@cmake --build build-bench --target tervo_link_bench -j $(JOBS)
	QT_QPA_PLATFORM=offscreen ./build-bench/tervo_link_bench

clean:
	rm -rf build build-test build-bench build-fuzz
