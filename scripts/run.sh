#!/usr/bin/env bash
# Builds the tool and runs the main job: the packager window when a display is available,
# otherwise seals examples/site into out/ with the command-line tool and shows what it holds.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
bin=build/release

if [[ -n ${DISPLAY:-}${WAYLAND_DISPLAY:-} && -x $bin/app/vkpackager ]]; then
  exec "$bin/app/vkpackager"
fi
if [[ -x $bin/cli/vkpack ]]; then
  mkdir -p out
  "$bin/cli/vkpack" build --source examples/site --output out --name example_site \
    --password example
  exec "$bin/cli/vkpack" inspect out/example_site.vkpf
fi
echo "Built the core library; the window and the command-line tool are not part of this build yet."
