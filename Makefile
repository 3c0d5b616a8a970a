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

.PHONY: deps configure build run test bench fuzz clean

deps:
	@bash scripts/install-deps

configure:
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: deps build
	@./$(BUILD)/app/zeph $(ARGS)

test: deps build
	@ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure --timeout 600

bench: deps
	@cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build build-bench -j $(JOBS) --target benchmarks
	@for b in build-bench/bench/bench_*; do echo "== $$b"; \
	  case $$b in *window*) run="xvfb-run -a";; *) run="";; esac; \
	  $$run $$b --benchmark_min_time=0.2 || exit 1; done

# libFuzzer targets (clang, ASan + UBSan) in build-fuzz, each run FUZZ_SECONDS with its seeds.
FUZZ_SECONDS ?= 60
fuzz: deps
	@FUZZ_SECONDS=$(FUZZ_SECONDS) bash fuzz/run

clean:
	rm -rf build build-* 
