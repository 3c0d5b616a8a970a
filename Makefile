# The two commands a new machine needs: `make run` and `make test`.
BUILD    ?= build
SANITIZE ?=
WERROR   ?= 0
JOBS     ?= $(shell nproc)
comma    := ,

ifneq ($(SANITIZE),)
  BUILD := build-$(subst $(comma),-,$(SANITIZE))
  CMAKE_FLAGS += -DZEPH_SANITIZE=$(SANITIZE) -DCMAKE_BUILD_TYPE=Debug
endif
ifeq ($(WERROR),1)
  CMAKE_FLAGS += -DZEPH_WERROR=ON
endif

.PHONY: deps configure build run test bench fuzz clean web web-test

deps:
	@bash scripts/install-deps

configure:
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null

# Build output goes to stderr, so that stdout is the program's alone (`make run ARGS="sim --json" | jq`);
# off a terminal only warnings and errors are shown.
NINJA_QUIET = $$([ -t 2 ] || echo -- --quiet)

build: configure
	@cmake --build $(BUILD) -j $(JOBS) --target zeph zeph-publish $(NINJA_QUIET) >&2

run: deps build
	@./$(BUILD)/app/zeph $(ARGS)

test: deps configure
	@cmake --build $(BUILD) -j $(JOBS) --target test_suites $(NINJA_QUIET) >&2
	@bash scripts/run-tests $(BUILD) $(JOBS)

bench: deps
	@cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build build-bench -j $(JOBS) --target benchmarks
	@bash scripts/run-benches build-bench

# libFuzzer targets (clang, ASan + UBSan) in build-fuzz, each run FUZZ_SECONDS with its seeds.
FUZZ_SECONDS ?= 60
fuzz: deps
	@FUZZ_SECONDS=$(FUZZ_SECONDS) bash fuzz/run

# The browser build in build-web: Debian's emscripten and the libraries compiled for it
# (scripts/install-web-deps, once), then the game: a module for node (build-web/game/app/zeph.js)
# and a page of our own (build-web/game/page, served by scripts/serve-web). Debian's emscripten
# finds its JavaScript tools in Debian's shared node-module folder.
WEB_ENV = NODE_PATH=/usr/share/nodejs
web: deps
	@JOBS=$(JOBS) bash scripts/install-web-deps build-web/deps
	@$(WEB_ENV) emcmake cmake -S . -B build-web/game -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DZEPH_WEB_DEPS=$(CURDIR)/build-web/deps $(CMAKE_FLAGS) >/dev/null
	@$(WEB_ENV) cmake --build build-web/game -j $(JOBS) --target zeph zeph_page $(NINJA_QUIET) >&2

# The browser build's checks: the module under node and the page in headless chromium play the
# seeded runs of the native sim, byte for byte.
web-test: web build
	@bash scripts/web-determinism $(BUILD)/app/zeph build-web/game

clean:
	rm -rf build build-* 
