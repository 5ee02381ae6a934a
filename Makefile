# One-command entry points for newcomers and CI. `make test` installs what is
# missing (Debian 12 packages), configures, builds with warnings as errors and
# runs every test.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all deps configure build test unit-tests fuzz tsan bench demo install package clean

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Every test: the unit and integration tests, then the fuzz targets for a
# bounded time and the ThreadSanitizer build of the many-threads test, each in
# its own build folder.
test: unit-tests fuzz tsan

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

clean:
	rm -rf $(BUILD_DIR) $(FUZZ_DIR) $(TSAN_DIR)
