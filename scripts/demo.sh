#!/usr/bin/env bash
# The main job: register the seven libraries into a fresh registry under the
# build folder and show what the host sees.
set -euo pipefail
build=${1:-build}
if [ ! -x "$build/tools/gmhost/gmhost" ]; then
  echo "gmhost is not built yet" >&2
  exit 1
fi
export QZ_REGISTRY_DIR="$build/demo-registry"
rm -rf "$QZ_REGISTRY_DIR"
mkdir -p "$QZ_REGISTRY_DIR"
for lib in "$build"/deliverables/*/*.so; do
  "$build/tools/gmhost/gmhost" register "$lib"
done
for lib in "$build"/deliverables/*/*.so; do
  "$build/tools/gmhost/gmhost" list "$lib"
done
