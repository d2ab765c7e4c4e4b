#!/usr/bin/env bash
# Writes the intersection sample's GeoPackage (default build/intersection.gpkg) from the
# CSV texts beside this script with ogr2ogr: parcels with a hole, zones, a path.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
gpkg="${1:-build/intersection.gpkg}"
rm -f "$gpkg"
for layer in parzellen zonen wege; do
  case $layer in
    wege) type=(-nlt LINESTRING) ;;
    *) type=(-nlt POLYGON) ;;
  esac
  update=()
  [ -e "$gpkg" ] && update=(-update)
  ogr2ogr -f GPKG "${update[@]}" "$gpkg" "$here/$layer.csv" -nln "$layer" "${type[@]}" -a_srs EPSG:31256 \
    -oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO -lco GEOMETRY_NAME=geom
done
echo "$gpkg"
