# Entry points for players, contributors and CI. See README.md.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_MINUTES ?= 1
FUZZ_NICE ?= 10
DEMO_DIR ?= build/demo-output
# The demo plays the shipped files of dist/; `--host-modules` plays the host
# builds of the modules instead.
DEMO_MODULES ?= --modules dist
# `make install` puts amberstate in $(DESTDIR)$(PREFIX)/bin.
PREFIX ?= /usr/local

.PHONY: all deps host sanitize demo pictures test bench soak fuzz console release install readme-table clean

all: host

deps:
	@./scripts/ensure-deps.sh

build/%/CMakeCache.txt: | deps
	@cmake --preset $* >/dev/null

host: deps build/host/CMakeCache.txt
	@echo "building host (log: build/host.log)"; cmake --build build/host -j$(JOBS) > build/host.log 2>&1 || (tail -40 build/host.log; exit 1)

sanitize: deps build/sanitize/CMakeCache.txt
	@echo "building sanitize (log: build/sanitize.log)"; cmake --build build/sanitize -j$(JOBS) > build/sanitize.log 2>&1 || (tail -40 build/sanitize.log; exit 1)

demo: host console
	@$(MAKE) --no-print-directory pictures
	@./build/host/tools/demo/ambervale-demo $(DEMO_MODULES) $(DEMO_DIR)

# Pictures of the menu's font, boxes and screens in every pixel format.
pictures: host
	@./build/host/tools/glyph_sheet/glyph-sheet $(DEMO_DIR)/glyphs >/dev/null && echo "glyph sheets: $(DEMO_DIR)/glyphs"
	@if [ -x build/host/tools/menu_screens/menu-screens ]; then ./build/host/tools/menu_screens/menu-screens $(DEMO_DIR)/screens >/dev/null && echo "menu screens: $(DEMO_DIR)/screens"; fi

# The console preset is built too: a broken cross build fails the run. Quiet
# on success (a summary per build); a failing test prints its whole output.
test: host sanitize console
	@./scripts/run-tests.sh build/host "plain build" $(JOBS)
	@./scripts/run-tests.sh build/sanitize "AddressSanitizer + UBSan build" $(JOBS)

bench: host
	@for b in $$(find build/host/bench -type f -name '*_bench' -perm -u+x | sort); do echo "== $$b"; "$$b" || exit 1; done

# The load property at hundreds of moments: every cell of tests/property with
# SOAK_SEEDS seeds of SOAK_MOMENTS moments each, one process per cell and seed,
# SOAK_FRAMES frames compared after each save and load.
SOAK_SEEDS ?= 4
SOAK_MOMENTS ?= 8
SOAK_FRAMES ?= 30
soak: host console
	@./scripts/soak-moments.sh build/host/tests/property/moments_test build/soak $(JOBS) $(SOAK_SEEDS) $(SOAK_MOMENTS) $(SOAK_FRAMES)

# Every fuzz target at once for FUZZ_MINUTES minutes each, niced by FUZZ_NICE.
fuzz: deps build/fuzz/CMakeCache.txt
	@echo "building fuzz targets (log: build/fuzz.log)"; cmake --build build/fuzz -j$(JOBS) --target fuzzers > build/fuzz.log 2>&1 || (tail -40 build/fuzz.log; exit 1)
	@./scripts/run-fuzzers.sh build/fuzz $(FUZZ_MINUTES) $(FUZZ_NICE)

console: deps build/console/CMakeCache.txt
	@echo "building console (log: build/console.log)"; cmake --build build/console -j$(JOBS) > build/console.log 2>&1 || (tail -40 build/console.log; exit 1)

# The archive a player downloads, from the files of dist/: build/release/.
release: console
	@./scripts/make-release.sh dist build/release

# amberstate, the state manager for the computer, on PATH.
install: host
	@install -d "$(DESTDIR)$(PREFIX)/bin" && install -m 755 build/host/tools/amberstate/amberstate "$(DESTDIR)$(PREFIX)/bin/amberstate" && echo "amberstate installed as $(DESTDIR)$(PREFIX)/bin/amberstate"

# The README's compatibility table, from the firmware matrix test's --table output.
readme-table: host
	@./scripts/readme-table.sh build/host/tests/console/matrix/console_matrix_test README.md && echo "README.md: compatibility table written"

clean:
	rm -rf build dist
