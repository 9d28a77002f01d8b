# Thin commands over the CMake presets.
PRESETS ?= linux64 linux64-debug linux64-tsan linux32 linux32-debug windows64
JOBS ?= $(shell nproc)
# PRUNE_BUILDS=1 removes each preset's build once its tests pass (the release build stays: the install check
# uses it), so that a run of every preset needs the room of the largest one only.
PRUNE_BUILDS ?=

.PHONY: test packages format format-check demo bench $(addprefix test-,$(PRESETS))

test: packages $(addprefix test-,$(PRESETS))

$(addprefix test-,$(PRESETS)): test-%:
	cmake --preset $* >/dev/null
	cmake --build --preset $* -j $(JOBS)
	@# The Windows tests share one Wine prefix: it is made before they start in parallel.
	@if [ "$*" = windows64 ]; then QUILLON_WINEPREFIX=$(CURDIR)/build/windows64/wineprefix tools/run-wine cmd /c exit >/dev/null 2>&1 || true; fi
	ctest --preset $*
	@if [ -n "$(PRUNE_BUILDS)" ] && [ "$*" != linux64 ]; then rm -rf build/$*; fi

packages:
	@tools/install-packages

FORMATTED = $(shell git ls-files '*.cpp' '*.h' '*.c' '*.hpp')

format:
	clang-format -i $(FORMATTED)

format-check:
	clang-format --dry-run -Werror $(FORMATTED)

# Builds the example front end and runs it on the stand-in platform; its logs land in build/linux64/Examples/demo.
demo: packages
	cmake --preset linux64 >/dev/null
	cmake --build --preset linux64 --target demo-run -j 4

# Builds the benchmarks into the release build and runs them; they measure and assert nothing about time. The
# exit status is the benchmark program's: 0 when every benchmark ran, otherwise not.
bench: packages
	cmake --preset linux64 -DQUILLON_BUILD_BENCHMARKS=ON >/dev/null
	cmake --build --preset linux64 --target QuillonBenchmarks -j $(JOBS)
	build/linux64/Benchmarks/QuillonBenchmarks $(BENCH_ARGS)

# Runs every fuzz target for FUZZ_SECONDS each (clang, libFuzzer, address and undefined-behaviour sanitizers);
# findings land in build/fuzz/run/findings.
FUZZ_SECONDS ?= 30
fuzz:
	FUZZ_SECONDS=$(FUZZ_SECONDS) tools/fuzz
