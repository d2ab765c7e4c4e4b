#!/usr/bin/env bash
# A client author's road from the installed files alone: the example clients installed under
# share/doc/qz-dev/examples, built outside the tree against the installed CMake package
# (find_package(QZ), CMAKE_PREFIX_PATH) and against the installed pkg-config files
# (PKG_CONFIG_PATH), run over the demo's GeoPackage with the data server registered by
# `gmhost register` and every setting at its default:
#   - client-read (CMake and pkg-config) lists the demo's feature classes and prints each
#     record's geometry as WKT, which must be GDAL's for the record (OGR, the rings normalised:
#     the geometry stores keep exterior rings counter-clockwise, GDAL as the file has them);
#   - client-edit (pkg-config) edits one attribute, which GDAL then reads.
#   scripts/sdk-check.sh <installed prefix>   compiler $CXX (default c++), flags $CXXFLAGS
#   scripts/sdk-check.sh <build folder>       installed into a fresh prefix first; compiler
#                                             and sanitizers as the build's
# A registry folder in QZ_REGISTRY_DIR that holds the installed data server already (as
# install-check.sh has made) is used as it is; else the data server is registered into a
# fresh one.
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: $0 <installed prefix | build folder>" >&2
  exit 2
fi
src="$(cd "$(dirname "$0")/.." && pwd)"
started=$SECONDS
fail() {
  echo "sdk-check: $*" >&2
  exit 1
}
step() { printf '\n== [%3d s] %s\n' "$((SECONDS - started))" "$*"; }

work=$(mktemp -d "${TMPDIR:-/tmp}/qz-sdk-check.XXXXXX")
trap 'rm -rf "$work"' EXIT

given="$(cd "$1" && pwd)"
cxx=${CXX:-c++}
flags=${CXXFLAGS:-}
if [ -f "$given/CMakeCache.txt" ]; then
  cached() { sed -n "s/^$1:[A-Z]*=//p" "$given/CMakeCache.txt"; }
  cxx=$(cached CMAKE_CXX_COMPILER)
  # A library built with clang's sanitizers needs their run time in the program that loads it.
  [ "$(cached QZ_SANITIZE)" = ON ] && flags="-fsanitize=address,undefined"
  step "cmake --install $given --prefix $work/prefix"
  cmake --install "$given" --prefix "$work/prefix" >/dev/null
  prefix="$work/prefix"
else
  prefix=$given
fi
[ -x "$prefix/bin/gmhost" ] || fail "$prefix holds no installed gmhost"
examples="$prefix/share/doc/qz-dev/examples"
for f in share/doc/qz-dev/client-guide.md share/man/man3/qz-client.3 \
  share/doc/qz-dev/examples/client-read/CMakeLists.txt share/doc/qz-dev/examples/client-read/Makefile \
  share/doc/qz-dev/examples/client-edit/CMakeLists.txt share/doc/qz-dev/examples/client-edit/Makefile; do
  [ -n "$(find "$prefix/$(dirname "$f")" -maxdepth 1 -name "$(basename "$f")*" 2>/dev/null)" ] ||
    fail "$f is not installed"
done
pc=$(find "$prefix" -name qz-client.pc)
[ -n "$pc" ] || fail "no qz-client.pc installed"

if [ -n "${QZ_REGISTRY_DIR:-}" ] && grep -qs "$(find "$prefix" -name QZGDO.so)" "$QZ_REGISTRY_DIR/HKEY_LOCAL_MACHINE.reg"; then
  step "the data server as registered in $QZ_REGISTRY_DIR; the demo's GeoPackage written by ogr2ogr"
else
  step "the data server registered (gmhost register); the demo's GeoPackage written by ogr2ogr"
  export QZ_REGISTRY_DIR="$work/registry"
  mkdir -p "$QZ_REGISTRY_DIR"
  (cd "$work" && "$prefix/bin/gmhost" register "$(find "$prefix" -name QZGDO.so)")
fi
# Every setting of the data server at its default.
if grep -hs '^"DoDummyCS"=' "$QZ_REGISTRY_DIR/HKEY_CURRENT_USER.reg" | grep -vq '="True"$'; then
  fail "the registry holds DoDummyCS other than its default"
fi
bash "$src/scripts/make-demo-gpkg.sh" "$work/demo.gpkg"

step "client-read built with the installed CMake package (CMAKE_PREFIX_PATH)"
cmake -S "$examples/client-read" -B "$work/read-cmake" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
cmake --build "$work/read-cmake" >/dev/null
(cd "$work" && "$work/read-cmake/client-read" demo.gpkg) | tee "$work/read-cmake.txt"

step "client-read and client-edit built with pkg-config (PKG_CONFIG_PATH), each from a copy of its folder"
export PKG_CONFIG_PATH
PKG_CONFIG_PATH=$(dirname "$pc")
cp -r "$examples/client-read" "$work/read-pc"
cp -r "$examples/client-edit" "$work/edit-pc"
make -s -C "$work/read-pc" CXX="$cxx" CXXFLAGS="$flags" LDFLAGS="$flags"
make -s -C "$work/edit-pc" CXX="$cxx" CXXFLAGS="$flags" LDFLAGS="$flags"
(cd "$work" && "$work/read-pc/client-read" demo.gpkg) >"$work/read-pc.txt"
cmp "$work/read-cmake.txt" "$work/read-pc.txt" || fail "the two builds of client-read print different listings"

step "the classes client-read lists, and each record's WKT against GDAL's"
/usr/bin/python3 - "$work/demo.gpkg" "$work/read-cmake.txt" <<'PY'
import re
import sys

from osgeo import ogr

ogr.UseExceptions()
gpkg, listing = sys.argv[1], sys.argv[2]

def normal(wkt):
    g = ogr.CreateGeometryFromWkt(wkt)
    g.Normalize()  # rings the same way round, from the same vertex
    return g.ExportToIsoWkt()

listed, shown, cls = {}, {}, None
for line in open(listing, encoding="utf-8"):
    line = line.rstrip("\n")
    m = re.match(r"^(\S+): (geometry (\S+), key (\S+)|no geometry, .*)$", line)
    if m:
        cls = m.group(1)
        listed[cls] = m.group(3)
        shown[cls] = {}
        continue
    m = re.match(r"^  (\S+) (\S+): (.*)$", line)
    if not m or cls is None:
        sys.exit(f"unexpected line: {line!r}")
    shown[cls][int(m.group(2))] = m.group(3)

ds = ogr.Open(gpkg)
layers = {ds.GetLayer(i).GetName(): ds.GetLayer(i) for i in range(ds.GetLayerCount())}
if set(listed) != set(layers):
    sys.exit(f"client-read lists {sorted(listed)}, the file holds {sorted(layers)}")
compared = 0
for name, layer in layers.items():
    has_geometry = layer.GetGeomType() != ogr.wkbNone
    if has_geometry != (listed[name] is not None):
        sys.exit(f"{name}: client-read and GDAL disagree on whether it has a geometry")
    if not has_geometry:
        continue
    gdal = {f.GetFID(): f.GetGeometryRef().ExportToIsoWkt() for f in layer}
    if set(gdal) != set(shown[name]):
        sys.exit(f"{name}: client-read shows records {sorted(shown[name])}, GDAL {sorted(gdal)}")
    for fid, wkt in sorted(gdal.items()):
        if normal(shown[name][fid]) != normal(wkt):
            sys.exit(f"{name} {fid}: client-read {shown[name][fid]}\n  GDAL {wkt}")
        compared += 1
print(f"  {len(layers)} classes, {compared} geometries as GDAL reads them")
PY
# One record spelt out: the parcel with a hole, as ogrinfo prints it.
ogrinfo -q "$work/demo.gpkg" parcels -fid 1 | sed -n 's/^ *\(POLYGON.*\)/  ogrinfo:     \1/p'
sed -n '/^parcels:/,/^[^ ]/s/^  fid 1: /  client-read: /p' "$work/read-cmake.txt"

step "client-edit (pkg-config) edits a copy of the file; GDAL reads the edit"
cp "$work/demo.gpkg" "$work/edit.gpkg"
(cd "$work" && "$work/edit-pc/client-edit" edit.gpkg parcels parcel_no 101/2 land_use Wohngebiet)
ogr2ogr -f CSV /vsistdout/ "$work/edit.gpkg" parcels -where "parcel_no = '101/2'" | tee "$work/edit.csv"
grep -q ",Wohngebiet$" "$work/edit.csv" || fail "GDAL does not read what client-edit wrote"

step "sdk check passed in $((SECONDS - started)) s"
