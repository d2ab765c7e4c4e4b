#!/usr/bin/env bash
# The main job: register the seven libraries into a fresh registry under the build folder
# and show what the host sees; then build the sample GeoPackage from the text in
# samples/geopackage with ogr2ogr, list and read it through the data server, edit it
# through a GDO recordset and show the modification-log rows the edit wrote.
set -euo pipefail
build=${1:-build}
gmhost="$build/tools/gmhost/gmhost"
if [ ! -x "$gmhost" ]; then
  echo "gmhost is not built yet" >&2
  exit 1
fi
export QZ_REGISTRY_DIR="$build/demo-registry"
rm -rf "$QZ_REGISTRY_DIR"
mkdir -p "$QZ_REGISTRY_DIR"
for lib in "$build"/deliverables/*/*.so; do
  "$gmhost" register "$lib"
done
for lib in "$build"/deliverables/*/*.so; do
  "$gmhost" list "$lib"
done

gpkg="$build/demo.gpkg"
bash "$(dirname "$0")/make-demo-gpkg.sh" "$gpkg"

echo
echo "== gmhost info $gpkg"
"$gmhost" info "$gpkg"
for layer in parcels buildings paths survey_points owners; do
  echo
  echo "== gmhost read $gpkg $layer"
  "$gmhost" read "$gpkg" "$layer"
done

echo
echo "== demo-edit $gpkg"
"$build/samples/demo-edit/demo-edit" "$gpkg"
echo
echo "== after the edit: gmhost read $gpkg survey_points --format csv"
"$gmhost" read "$gpkg" survey_points --format csv
echo; echo "== gmhost oracle-store $gpkg demo-ora"; QZ_SERVER_DIR="$build/demo-servers" "$gmhost" oracle-store "$gpkg" demo-ora --srid 31256 --replace
