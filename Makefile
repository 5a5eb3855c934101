# Tervo: `make run` builds and starts the program, `make test` builds and runs every test.
JOBS ?= $(shell nproc)
# Two test shards to a core: a shard of the window tests keeps its core busy only half to two thirds
# of the time (the rest it waits for the simulated analyser's thread, across a pseudo-terminal), so
# one shard to a core leaves a third to half of the cores idle. On two cores the side-by-side tests
# took 612 s one shard to a core, 466 s two to a core, for about the same CPU time.
CTEST_JOBS ?= $(shell echo $$(( $(JOBS) * 2 )))
# The test, release and fuzz builds compile a target's .cpp files eight at a time as one (CMake's
# unity build; a test program's all at once): the headers they share are then compiled once, not eight
# times, which takes a quarter of the compile time of file by file. UNITY=OFF builds file by file.
UNITY ?= ON

.PHONY: all deps build run test build-test build-release check-includes bench fuzz clean

all: build

deps:
	@scripts/install-deps.sh

# The program's build, in build/: `make build` builds the program (what `make run` starts), and
# `make build-release` builds the rest of the same folder, with the same settings (the benchmarks).
# CI runs both, so the program a user builds is the one CI compiled, warnings failing it as they
# fail CI.
RELEASE_CONFIG = -DCMAKE_BUILD_TYPE=Release -DTERVO_TESTS=OFF -DTERVO_BENCH=ON -DTERVO_WERROR=ON \
  -DCMAKE_UNITY_BUILD=$(UNITY)

build: deps
	@cmake -S . -B build -G Ninja $(RELEASE_CONFIG) >/dev/null
	@cmake --build build --target tervo -j $(JOBS)

run: build
	./build/tervo $(ARGS)

# The test build compiles with clang: it generates the sanitizers' code in half the time GCC takes for
# the same sources. The program that `make run` builds, and CI's optimised build of it, stay with the
# system's compiler (GCC).
TEST_CXX ?= clang++-14
build-test: deps
	@# A folder configured with another compiler is configured afresh: CMake would drop the settings.
	@if [ -f build-test/CMakeCache.txt ] && \
	  ! grep -q '^CMAKE_CXX_COMPILER:.*$(TEST_CXX)$$' build-test/CMakeCache.txt; then \
	  rm -rf build-test/CMakeCache.txt build-test/CMakeFiles; fi
	@cmake -S . -B build-test -G Ninja -DCMAKE_CXX_COMPILER=$(TEST_CXX) -DCMAKE_BUILD_TYPE=Debug -DTERVO_SANITIZE=ON \
	  -DCMAKE_UNITY_BUILD=$(UNITY) >/dev/null
	@cmake --build build-test -j $(JOBS)

# AddressSanitizer holds freed memory back 64 MB deep (not its default 256 MB) and keeps what it once
# mapped: a use after free is still caught while the freed block is among the last 64 MB freed, and
# the tests take about a fifth less CPU time, most of it page faults and cache misses on memory
# returned to the system and taken back. The planted faults' runs (scripts/mutants) use the same.
# The leak check does not follow the thread-local blocks of libraries loaded late (the platform and
# database plugins): clang-14's runtime takes such a block that by chance starts 16 bytes into a page
# for one of a glibc older than 2.25, reads a made-up address range from before it, and its leak check
# then dies at the program's exit ("Tracer caught signal 11") after every test passed: a shard failed
# so at random. Nothing the tests allocate is held only there: no test reports a leak without them.
SANITIZER_TLS := intercept_tls_get_addr=0
export TEST_ASAN_OPTIONS := detect_leaks=1:abort_on_error=1:quarantine_size_mb=64:allocator_release_to_os_interval_ms=-1:$(SANITIZER_TLS)

# The layer check runs first, once the compiler whose preprocessor it uses is installed: it takes a
# second or two, the build takes many minutes. A shard is stopped after 20 minutes: a guard against a
# test that hangs, far above the longest shard (about 5 minutes on a quiet machine with a core of its
# own, twice that with half a core), so that a busy machine fails no shard.
test: deps
	@scripts/check-layers
	@$(MAKE) --no-print-directory build-test JOBS=$(JOBS)
	cd build-test && QT_QPA_PLATFORM=offscreen \
	  ASAN_OPTIONS=$(TEST_ASAN_OPTIONS) \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(CTEST_JOBS) --timeout 1200

# The optimised build of the program and the benchmarks with warnings as errors, in build/ (the folder
# `make run` builds): the optimiser raises warnings the test build does not. CI builds it.
build-release: deps
	@cmake -S . -B build -G Ninja $(RELEASE_CONFIG) >/dev/null
	@cmake --build build -j $(JOBS)

# Every header compiles on its own (each includes what it uses): the builds compile several .cpp files
# as one, where a file may take what it lacks from the file before it. Uses the test build's flags.
check-includes: build-test
	@scripts/check-includes build-test

# Release build of the benchmarks in build-bench/, each run in turn: the link's exchange against a raw
# round trip, the link against a peer (libmodbus), the prescribed scan time and the CPU spent waiting,
# the data logger's export beside the sqlite3 shell and its store of a full logger, the
# memory-card reports' CSV export beside a copy of the CSV's bytes and a write of them from memory, and
# the program's start to the map and the first paint of its main window beside a bare main window of
# its shape, on an X server the start bench starts and stops itself (the other benchmarks run
# offscreen). Every benchmark runs, whatever the others gave; the ones that failed are listed at the
# end, each with the steps it reported failed, and then `make bench` fails.
BENCHES := tervo_link_bench tervo_peer_bench tervo_logger_bench tervo_reports_bench tervo_start_bench
bench: deps
	@cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTERVO_TESTS=OFF -DTERVO_BENCH=ON -DCMAKE_UNITY_BUILD=$(UNITY) >/dev/null
	@cmake --build build-bench --target $(BENCHES) -j $(JOBS)
	@failed=""; \
	for b in $(BENCHES); do \
	  echo "== $$b"; \
	  { QT_QPA_PLATFORM=offscreen ./build-bench/$$b; echo $$? >build-bench/$$b.status; } | tee build-bench/$$b.log; \
	  [ "$$(cat build-bench/$$b.status)" = 0 ] || failed="$$failed $$b"; \
	done; \
	[ -z "$$failed" ] && exit 0; \
	echo "== failed:"; \
	for b in $$failed; do \
	  echo "$$b (exit status $$(cat build-bench/$$b.status))"; \
	  grep '^FAILED' build-bench/$$b.log | sed 's/^/  /'; \
	done; \
	exit 1

# The memory-card reports alone (Release, build-bench/): a large generated report listed, opened and
# exported to CSV on the export's default threads and on one thread, beside a copy of the CSV's bytes
# made in the same process, as cp makes it, and a write of those bytes from memory.
.PHONY: bench-reports
bench-reports: deps
	@cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTERVO_TESTS=OFF -DTERVO_BENCH=ON -DCMAKE_UNITY_BUILD=$(UNITY) >/dev/null
	@cmake --build build-bench --target tervo_reports_bench -j $(JOBS)
	QT_QPA_PLATFORM=offscreen ./build-bench/tervo_reports_bench

# Fuzz targets (libFuzzer, clang-14) in build-fuzz/, each run for FUZZ_SECONDS from the seeds in
# fuzz/corpus/<target>/ plus what earlier runs found (build-fuzz/corpus/<target>/), JOBS of them at a
# time (each runs on one core). Every target runs; then each one's count of inputs is printed, and a
# target that found something prints the end of its log and fails the run, its input saved as
# build-fuzz/crash-*; it is replayed by ./build-fuzz/fuzz_<target> <file>.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS := ini lang sensors exchange modbus lan reports memories flash logger_db registry controls
fuzz: deps
	@cmake -S fuzz -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_UNITY_BUILD=$(UNITY) >/dev/null
	@cmake --build build-fuzz -j $(JOBS)
	@printf '%s\n' $(FUZZ_TARGETS) | xargs -P $(JOBS) -I '{}' sh -c '\
	  mkdir -p build-fuzz/corpus/{}; \
	  QT_QPA_PLATFORM=offscreen \
	  ASAN_OPTIONS=detect_leaks=1:$(SANITIZER_TLS) \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ./build-fuzz/fuzz_{} -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 -artifact_prefix=build-fuzz/ \
	    build-fuzz/corpus/{} fuzz/corpus/{} > build-fuzz/fuzz_{}.log 2>&1; \
	  echo $$? > build-fuzz/fuzz_{}.status'
	@failed=0; \
	for t in $(FUZZ_TARGETS); do \
	  echo "fuzz_$$t: $(FUZZ_SECONDS) s"; \
	  grep -E "^stat::number_of_executed_units" build-fuzz/fuzz_$$t.log; \
	  [ "$$(cat build-fuzz/fuzz_$$t.status)" = 0 ] || { tail -n 40 build-fuzz/fuzz_$$t.log; failed=1; }; \
	done; \
	exit $$failed

# The planted faults of tests/mutants/mutants.txt, one at a time in a copy of the tree (build-mutants/):
# each builds the tests named for it and must make one of them fail. Not part of `make test` nor of CI.
MUTANTS_JOBS ?= 3
.PHONY: mutants
mutants: deps
	@JOBS=$(MUTANTS_JOBS) TEST_CXX=$(TEST_CXX) scripts/mutants

clean:
	rm -rf build build-test build-bench build-fuzz build-mutants
