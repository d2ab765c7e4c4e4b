#!/usr/bin/env bash
# Writes the demo's GeoPackage with ogr2ogr from the text in samples/geopackage: parcels with
# holes, buildings with Z, paths, survey points and an owners table without geometry, all in
# EPSG:31256. An existing file of that name is replaced.
#   scripts/make-demo-gpkg.sh <file.gpkg>
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: $0 <file.gpkg>" >&2
  exit 2
fi
gpkg=$1
samples="$(cd "$(dirname "$0")/.." && pwd)/samples/geopackage"
rm -f "$gpkg"
for layer in parcels buildings paths survey_points owners; do
  case $layer in
    parcels) type=(-nlt POLYGON) ;;
    buildings) type=(-nlt POLYGON25D) ;;
    paths) type=(-nlt LINESTRING) ;;
    survey_points) type=(-nlt POINT25D) ;;
    owners) type=() ;;
  esac
  update=()
  [ -e "$gpkg" ] && update=(-update)
  ogr2ogr -f GPKG "${update[@]}" "$gpkg" "$samples/$layer.csv" -nln "$layer" "${type[@]}" -a_srs EPSG:31256 \
    -oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO -lco GEOMETRY_NAME=geom
done
