# VESTRA Orvalis — one entry point for deps, build, run, test and bench.
SHELL := /bin/bash
.DEFAULT_GOAL := run
JOBS ?= 2
BUILD_HOST := build/host
APT_PAQUETS := ca-certificates chromium xvfb xauth x11-utils xdg-utils cmake g++ make pkg-config \
  libwebkit2gtk-4.1-dev nlohmann-json3-dev libssl-dev libbrotli-dev libgtest-dev \
  poppler-utils clang clang-format libclang-rt-14-dev curl zbar-tools librsvg2-bin zlib1g-dev
export PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD := 1

.PHONY: deps deps-apt deps-npm build build-page build-host run test test-unit test-host test-e2e typecheck lint \
  verifier-demarrage verifier-hote test-host-asan bench fuzz clean windows deps-windows test-windows

deps: deps-apt deps-npm

# Installs only what is missing, so a second run costs a few dpkg queries.
deps-apt:
	@$(MAKE) --no-print-directory installer-apt PAQUETS="$(APT_PAQUETS)"

installer-apt:
	@manque=""; \
	for p in $(PAQUETS); do \
	  dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || manque="$$manque $$p"; done; \
	command -v npm >/dev/null || manque="$$manque nodejs npm"; \
	if [ -n "$$manque" ]; then \
	  echo "Installation des paquets :$$manque"; \
	  if [ "$$(id -u)" != 0 ]; then echo "Il faut être root pour installer :$$manque" >&2; exit 1; fi; \
	  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $$manque; \
	fi

# The build tools need Node.js 20.19 or newer (Debian 12's own nodejs is 18).
deps-npm:
	@node -e 'const [a,b]=process.versions.node.split(".").map(Number); process.exit(a>20||(a===20&&b>=19)?0:1)' || \
	  { echo "Node.js 20.19 ou plus récent est requis (trouvé : $$(node -v)). Installez-le, puis relancez." >&2; exit 1; }
	@if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then \
	  npm ci --no-audit --no-fund; fi

build: build-page build-host

build-page: deps
	npx vite build --logLevel warn

# VESTRA_WERROR=ON (make test-host sets it) makes compiler warnings errors; the
# choice stays in the build folder until it is given again.
build-host: build-page
	cmake -S host -B $(BUILD_HOST) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  $(if $(VESTRA_WERROR),-DVESTRA_WERROR=$(VESTRA_WERROR)) >/dev/null
	cmake --build $(BUILD_HOST) -j $(JOBS)

# The window when a display is available; otherwise the headless mode on 127.0.0.1.
run: build
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then ./$(BUILD_HOST)/vestra-orvalis; \
	else echo "Aucun affichage graphique : lancement en mode sans fenêtre (--sans-fenetre)."; \
	  ./$(BUILD_HOST)/vestra-orvalis --sans-fenetre; fi

typecheck: deps
	npx tsc --noEmit -p tsconfig.json

# Page gates: lint (TypeScript rules, hook dependencies, import layers) and formatting.
FORMATES := "app/**/*.{ts,tsx}" "e2e/**/*.{ts,tsx,mjs}" "bench/**/*.mjs" "outils/**/*.mjs" "*.ts" "*.js"
lint: deps
	npx eslint --max-warnings=0 .
	npx prettier --check --log-level warn $(FORMATES)

# The first screen carries the shell, setup and lock screen only.
verifier-demarrage: build-page
	node outils/verifier_demarrage.mjs

test-unit: deps
	npx vitest run

# Host gates: format and include checks, warnings as errors, the GoogleTest suites,
# then the same suites built and run under AddressSanitizer and UBSan.
test-host: verifier-hote
	$(MAKE) build-host VESTRA_WERROR=ON
	cd $(BUILD_HOST) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) test-host-asan

verifier-hote: deps-apt
	outils/verifier_format.sh
	outils/verifier_inclusions.sh

# Every target built with ASan and UBSan (errors stop the run), leak detection on.
BUILD_ASAN := build/host-asan
test-host-asan: build-page
	cmake -S host -B $(BUILD_ASAN) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
	  -DVESTRA_SANITISEURS=ON -DVESTRA_WERROR=ON >/dev/null
	cmake --build $(BUILD_ASAN) -j $(JOBS)
	cd $(BUILD_ASAN) && ctest --output-on-failure -j $(JOBS)

test-e2e: build
	npx vitest run --config vitest.e2e.config.ts

test: deps
	$(MAKE) typecheck
	$(MAKE) lint
	$(MAKE) test-unit
	$(MAKE) verifier-demarrage
	$(MAKE) test-host
	$(MAKE) test-e2e

bench: build
	node bench/lancer.mjs

# The request path of both HTTP servers (the LAN team server's router and the bridge's
# loopback transport) under libFuzzer, ASan and UBSan, for a bounded time
# (FUZZ_SECONDES). New inputs go to build/fuzz/corpus; the seeds in host/fuzz/corpus
# are only read.
FUZZ_SECONDES ?= 60
BUILD_FUZZ := build/fuzz
fuzz: deps-apt
	cmake -S host -B $(BUILD_FUZZ) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DVESTRA_FUZZ=ON >/dev/null
	cmake --build $(BUILD_FUZZ) -j $(JOBS) --target requetes_fuzz
	@mkdir -p $(BUILD_FUZZ)/corpus
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 $(BUILD_FUZZ)/requetes_fuzz -max_total_time=$(FUZZ_SECONDES) \
	  -max_len=4096 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -dict=host/fuzz/requetes.dict \
	  $(BUILD_FUZZ)/corpus host/fuzz/corpus

# ---- The Windows program, cross-built with MinGW-w64 and tested under Wine ----
APT_WINDOWS := mingw-w64 libz-mingw-w64-dev wine64 dpkg-dev
BUILD_WINDOWS := build/host-windows
DEPS_WINDOWS := build/deps-windows
MINGW_CC := x86_64-w64-mingw32-gcc-posix
# Debian's source of the Brotli decoder (the LAN server decompresses for phones that
# do not take br over plain http); apt-get source needs a deb-src entry.
SOURCES_APT := /etc/apt/sources.list.d/vestra-sources-debian.sources

deps-windows: deps-apt
	@$(MAKE) --no-print-directory installer-apt PAQUETS="$(APT_WINDOWS)"
	@mkdir -p $(DEPS_WINDOWS)/json
	@ln -sfn /usr/include/nlohmann $(DEPS_WINDOWS)/json/nlohmann
	@if [ ! -f $(DEPS_WINDOWS)/lib/libbrotlidec.a ]; then \
	  set -e; rm -rf $(DEPS_WINDOWS)/brotli && mkdir -p $(DEPS_WINDOWS)/brotli $(DEPS_WINDOWS)/lib $(DEPS_WINDOWS)/include; \
	  if [ ! -f $(SOURCES_APT) ]; then \
	    printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: bookworm bookworm-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' > $(SOURCES_APT); \
	    apt-get update -qq; fi; \
	  (cd $(DEPS_WINDOWS)/brotli && apt-get source -qq --download-only brotli 2>/dev/null && tar xzf brotli_*.orig.tar.gz); \
	  src=$$(ls -d $(DEPS_WINDOWS)/brotli/brotli-*/c); \
	  for f in $$src/common/*.c $$src/dec/*.c; do \
	    $(MINGW_CC) -O2 -I$$src/include -c $$f -o $(DEPS_WINDOWS)/brotli/$$(basename $$(dirname $$f))_$$(basename $$f .c).o; done; \
	  x86_64-w64-mingw32-ar rcs $(DEPS_WINDOWS)/lib/libbrotlicommon.a $(DEPS_WINDOWS)/brotli/common_*.o; \
	  x86_64-w64-mingw32-ar rcs $(DEPS_WINDOWS)/lib/libbrotlidec.a $(DEPS_WINDOWS)/brotli/dec_*.o; \
	  cp -r $$src/include/brotli $(DEPS_WINDOWS)/include/; fi

# The program (GUI, static, only system DLLs) and its test programs. The asset
# generator runs at build time, so the Linux one is built first.
windows: build-page deps-windows
	cmake -S host -B $(BUILD_HOST) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD_HOST) -j $(JOBS) --target generer_assets
	cmake -S host -B $(BUILD_WINDOWS) -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/host/cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
	  -DVESTRA_WERROR=ON -DVESTRA_DEPENDANCES_WINDOWS=$(CURDIR)/$(DEPS_WINDOWS) \
	  -DVESTRA_ENTETES_JSON=$(CURDIR)/$(DEPS_WINDOWS)/json \
	  -DVESTRA_GENERER_ASSETS=$(CURDIR)/$(BUILD_HOST)/generer_assets >/dev/null
	cmake --build $(BUILD_WINDOWS) -j $(JOBS)
	outils/verifier_dll_windows.sh $(BUILD_WINDOWS)/vestra-orvalis.exe

# The same GoogleTest suites, cross-built, run under Wine in a throwaway prefix.
test-windows: windows
	outils/tests_wine.sh $(BUILD_WINDOWS)

clean:
	rm -rf dist build
