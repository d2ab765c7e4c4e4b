#!/usr/bin/env bash
# Writes the parcel search's sample GeoPackage from the CSV text beside this script: the
# municipalities, parcels, zoning, addresses (EPSG:31256) and the metadata table "AZ".
#   samples/parcelsearch/make-gpkg.sh <geopackage file>
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: $0 <geopackage file>" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
out=$1
mkdir -p "$(dirname "$out")"
tmp=$(mktemp -d "$(dirname "$out")/.parcelsearch.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
gpkg="$tmp/parcelsearch.gpkg"
for layer in DKM_KAT_GEM:POLYGON DKM_GST:POLYGON WIDMUNG:POLYGON GWR_ADRESSEN:POINT AZ:; do
  name=${layer%%:*}
  kind=${layer#*:}
  update=()
  [ -e "$gpkg" ] && update=(-update)
  if [ -n "$kind" ]; then
    ogr2ogr -f GPKG "${update[@]}" "$gpkg" "$here/$name.csv" -nln "$name" -nlt "$kind" -a_srs EPSG:31256 \
      -oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO -oo EMPTY_STRING_AS_NULL=YES
  else
    ogr2ogr -f GPKG "${update[@]}" "$gpkg" "$here/$name.csv" -nln "$name" -oo EMPTY_STRING_AS_NULL=YES
  fi
done
mv -f "$gpkg" "$out"
