# One-command entry points for newcomers and CI. `make test` installs what is
# missing (Debian 12 packages), configures, builds with warnings as errors and
# runs every test.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all deps configure build test unit-tests fuzz tsan bench demo install package clean generate

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Every test: the Linux tests, the Windows build's tests under wine, then the
# fuzz targets for a bounded time and the ThreadSanitizer build of the
# many-threads test, each in its own build folder.
test: unit-tests
	$(MAKE) --no-print-directory test-windows
	$(MAKE) --no-print-directory fuzz
	$(MAKE) --no-print-directory tsan

unit-tests: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

# The fuzz targets of fuzz/ (clang, libFuzzer, ASan, UBSan), FUZZ_SECONDS each.
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 30
fuzz: deps
	@JOBS=$(JOBS) bash scripts/fuzz.sh $(FUZZ_DIR) $(FUZZ_SECONDS)

# The many-threads test against the simulator under ThreadSanitizer.
TSAN_DIR ?= build-tsan
tsan: deps
	@JOBS=$(JOBS) bash scripts/tsan.sh $(TSAN_DIR)

bench: build
	@bash scripts/run-benchmarks.sh $(BUILD_DIR)

# The main job: start the local service simulator and walk a sample host
# through the road of an invoice. It builds only the library, the simulator
# and the sample host, not the tests and benchmarks.
demo: deps
	@bash scripts/demo.sh $(BUILD_DIR)

# cmake --install into PREFIX (default /usr/local); DESTDIR is honoured.
PREFIX ?= /usr/local
install: build
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)

# The Debian package: $(BUILD_DIR)/kelvo-communication_<version>_<arch>.deb
package: build
	cd $(BUILD_DIR) && cpack -G DEB

# Re-runs the code generator over ../shared/schemas: the message and document
# classes of every generation (src/api/v3, v2, v1). Review the diff and commit
# it; the tests fail while the committed sources differ from the output.
generate:
	python3 tools/codegen/generate_v3.py
	python3 tools/codegen/generate_v2.py
	python3 tools/codegen/generate_v1.py

clean:
	rm -rf $(BUILD_DIR) $(WINDOWS_BUILD_DIR) $(FUZZ_DIR) $(TSAN_DIR)

# ---- the 32-bit Windows library (cross-built, tested under wine) --------------
WINDOWS_BUILD_DIR ?= build-windows
# Optimised without debug information: DWARF is of no use to Windows debuggers,
# and it triples the compile time of the generated tables.
WINDOWS_CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG"

.PHONY: windows test-windows bench-windows

# build-windows/Kelvo.Communication.dll (and the Windows tests).
windows: deps
	cmake -S . -B $(WINDOWS_BUILD_DIR) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake $(WINDOWS_CMAKE_FLAGS)
	cmake --build $(WINDOWS_BUILD_DIR) -j $(JOBS)

# The Windows tests under wine, against the simulator of the Linux build.
test-windows: windows
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD_DIR) -j $(JOBS) --target kelvo-simulator
	@bash scripts/test-windows.sh $(BUILD_DIR) $(WINDOWS_BUILD_DIR)

# The benchmarks of the Windows build under wine.
bench-windows: windows
	@bash scripts/bench-windows.sh $(WINDOWS_BUILD_DIR)
