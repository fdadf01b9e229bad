# The two commands of the README, plus a release build.
#   make test   installs what is missing, builds with the sanitizers and runs every test
#   make build  installs what is missing and makes a release build in build/release
#   make tsan   builds the tests with ThreadSanitizer in build/tsan and runs those of the threaded areas
#   make fuzz   builds the readers' libFuzzer harnesses with clang in build/fuzz and runs each for FUZZ_SECONDS
#   make install    makes the release build and installs it under PREFIX (/usr/local), staged under DESTDIR if set
#   make package    makes the release build and its Debian package in build/release/package/
#   make uninstall  removes what the last `make install` put there (build/release/install_manifest.txt), under
#                   DESTDIR if set
#   make gallery  builds the data set in build/test and writes build/gallery/index.html: every picture at its
#                 size, every screenshot the tests took (run `make test` first for the screenshots), and every
#                 sound and piece of music to listen to, with its length
#   make bench  installs the peer libraries too, builds the pixel benchmarks in build/bench (Release) and prints
#               our throughput against the best peer's, the GL frame against SDL's renderer, the farm's update
#               per bug at 25 to 800 bugs, then the game's start-up, the farm day's frames and loading, the idle
#               main menu (CPU and presents against SDL_Renderer), the same on an X server windowed and full
#               screen (CPU per frame), and memory beside their goals
JOBS ?= $(shell nproc)
# CI treats warnings as errors.
WERROR := $(if $(filter true,$(CI)),ON,OFF)

.PHONY: deps test build bench run tsan fuzz install uninstall package gallery

deps:
	@tools/install-deps

test: deps
	cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" \
	      -DCMAKE_C_FLAGS_DEBUG="-g1 -O1" -DOX_SANITIZE=ON -DOX_TESTS=ON -DOX_WERROR=$(WERROR)
	cmake --build build/test -j $(JOBS)
	# Under a virtual display, so that the tests that need a real window have one; the rest stay headless. The
	# person's scripts play on real time and a replay has been seen to part from its recording on a loaded machine
	# (rarely, not yet traced): an entry that fails is run once more, and its first failure stays in the log.
	cd build/test && xvfb-run -a -s "-screen 0 1024x768x24" ctest --output-on-failure -j $(JOBS) --repeat until-pass:2

# The tests of the threaded areas under ThreadSanitizer, in place of AddressSanitizer. The playthroughs run the
# whole game: its loader threads, the resource manager's ruler, the cursor thread, video decoding, downloads, the
# loading screen's worker and the audio output's feeder; the crash areas run the call-stack walker and the reporter.
TSAN_LABELS ?= ^resources$$|^animation.scene$$|^video.theora$$|^video.vp8$$|^gl$$|^appframework.app$$|^appframework.net$$|^platform.threads$$|^platform.audio$$|^platform.debug$$|^oxlin.core$$|^oxlin.crash$$|^oxlin.utils$$|^appframework.resources$$|^appframework.sound$$|^appframework.music$$|^oxlin_kite.resources$$|^game.session$$|^game.bugs$$|^game.screens.front$$|^appframework.image$$|^appframework.d3d$$|^oxlin_kite.app$$|^game.app$$|^game.services$$|^game.playthrough$$
tsan: deps
	cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" \
	      -DCMAKE_C_FLAGS_DEBUG="-g1 -O1" -DOX_TSAN=ON -DOX_TESTS=ON -DOX_WERROR=$(WERROR)
	cmake --build build/tsan -j $(JOBS)
	# The crash handler's tests run the handler in a signal on purpose: what a crash handler calls there is its own
	# business, so signal-unsafe calls are not reported.
	cd build/tsan && TSAN_OPTIONS="suppressions=$(CURDIR)/tools/tsan.supp report_signal_unsafe=0" \
	      xvfb-run -a -s "-screen 0 1024x768x24" ctest --output-on-failure -j $(JOBS) -L '$(TSAN_LABELS)'

# Every reader's harness with libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer (clang); FUZZ_JOBS
# harnesses at once, FUZZ_ONLY a regular expression over their names. Crashes are saved under fuzz/crashes/.
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= 4
FUZZ_ONLY ?= .*
fuzz:
	@tools/install-deps --fuzz
	cmake -S . -B build/fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	      -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" -DCMAKE_C_FLAGS_DEBUG="-g1 -O1" \
	      -DOX_FUZZ=ON -DOX_TESTS=ON -DOX_BENCHMARKS=OFF
	cmake --build build/fuzz -j $(JOBS) --target fuzz_all
	tools/fuzz-run build/fuzz $(FUZZ_SECONDS) $(FUZZ_JOBS) '$(FUZZ_ONLY)'

gallery: deps
	cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" \
	      -DCMAKE_C_FLAGS_DEBUG="-g1 -O1" -DOX_SANITIZE=ON -DOX_TESTS=ON -DOX_WERROR=$(WERROR)
	cmake --build build/test -j $(JOBS) --target gamedata
	cmake -DBUILD=build/test -DOUT=build/gallery -P tools/gallery.cmake

build: deps
	cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DOX_TESTS=OFF -DOX_WERROR=$(WERROR)
	cmake --build build/release -j $(JOBS)

# The test build compiles the benchmark program (without peers) but never runs it.
BENCH_JSON := build/bench/pixel_bench.json
D3D_BENCH_JSON := build/bench/d3d_bench.json
GAME_BENCH_JSON := build/bench/game_bench.json
FARM_BENCH_JSON := build/bench/farm_bench.json
bench:
	@tools/install-deps --bench
	cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DOX_TESTS=ON -DOX_BENCHMARKS=ON -DOX_BENCH_PEERS=ON \
	      -DOX_WERROR=$(WERROR)
	cmake --build build/bench -j $(JOBS) --target pixel_bench
	# Each case five times in a random order among the others and read by its median, so that a busy machine
	# disturbs our runs and the peers' alike.
	build/bench/bench/pixel_bench --benchmark_min_time=0.05 --benchmark_repetitions=5 \
	      --benchmark_enable_random_interleaving=true --benchmark_display_aggregates_only=true \
	      --benchmark_out=$(BENCH_JSON) --benchmark_out_format=json $(BENCH_ARGS)
	@tools/bench-table $(BENCH_JSON)
	# Two frames through our drawing on OpenGL against SDL's OpenGL renderer, without a display: the benchmark
	# frame and the farm-day frame replayed from bench/farm_frame/; interleaved and repeated, medians printed.
	cmake --build build/bench -j $(JOBS) --target d3d_bench
	SDL_VIDEODRIVER=offscreen BRACKENFOLD_D3D=gl build/bench/bench/d3d_bench --benchmark_min_time=0.5 \
	      --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
	      --benchmark_out=$(D3D_BENCH_JSON) --benchmark_out_format=json $(BENCH_ARGS)
	@tools/bench-table $(D3D_BENCH_JSON)
	# The farm's update at 25 to 800 bugs: the time per bug must stay flat. Each count five times in a random order
	# among the others and read by its median, as the pixel cases.
	cmake --build build/bench -j $(JOBS) --target farm_bench
	build/bench/bench/farm_bench --benchmark_min_time=0.2 --benchmark_repetitions=5 \
	      --benchmark_enable_random_interleaving=true --benchmark_display_aggregates_only=true \
	      --benchmark_out=$(FARM_BENCH_JSON) --benchmark_out_format=json $(BENCH_ARGS)
	@tools/bench-table $(FARM_BENCH_JSON)
	# The game's start-up against a bare SDL2 program, and its peak memory (builds the program and its data).
	cmake --build build/bench -j $(JOBS) --target game_bench
	SDL_VIDEODRIVER=offscreen BRACKENFOLD_D3D=gl build/bench/bench/game_bench \
	      --benchmark_out=$(GAME_BENCH_JSON) --benchmark_out_format=json $(BENCH_ARGS)
	@tools/bench-table $(GAME_BENCH_JSON)

run: build
	build/release/bin/brackenfold

PREFIX ?= /usr/local
install: build
	DESTDIR="$(DESTDIR)" cmake --install build/release --prefix "$(PREFIX)"

# The Debian package of the release build, laid out as `make install` lays it out under /usr:
# build/release/package/brackenfold_<version>-1_<arch>.deb
package: build
	cmake --build build/release --target package
	@ls build/release/package/*.deb

# The files the install step listed (build/release/install_manifest.txt, or MANIFEST), under DESTDIR when set, and
# the game's own folders left empty.
MANIFEST ?= build/release/install_manifest.txt
uninstall:
	DESTDIR="$(DESTDIR)" tools/uninstall $(MANIFEST)
