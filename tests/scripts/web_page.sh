#!/usr/bin/env bash
# The page in a real browser (web/tests/page.test.mjs): Debian's Chromium driven headless by
# Playwright, on the WebAssembly build the native build made in BUILD_DIR/wasm. Skipped (77)
# without that build (no emscripten, or a sanitizer build), Chromium, node or web/node_modules
# (npm ci in web/). Timed: run alone.
# Usage: web_page.sh BUILD_DIR SOURCE_DIR.
set -u
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
skip() { echo "SKIP: $*"; exit 77; }

page="$build/wasm/web"
[ -f "$page/gfxkit.wasm" ] && [ -f "$page/gfxkit-page.html" ] || skip "no page built (emscripten not installed, or a sanitizer build)"
chromium=${CHROMIUM:-$(command -v chromium || true)}
[ -n "$chromium" ] || skip "no chromium"
command -v node >/dev/null || skip "no node"
[ -d "$src/web/node_modules/playwright-core" ] || skip "no web/node_modules (run npm ci in web/)"
[ -x "$build/page_decode_timer" ] || skip "no page_decode_timer in the build"

screenshot=()
[ -n "${GFXKIT_PAGE_SCREENSHOT:-}" ] && screenshot=(--screenshot "$GFXKIT_PAGE_SCREENSHOT")
cd "$src/web" || exit 1
CHROMIUM="$chromium" exec node tests/page.test.mjs --build "$build" --page "$page" "${screenshot[@]}"
