#!/usr/bin/env bash
# Reader fixtures made by GDAL's ogr2ogr from CSV files with WKT geometry.
# Run from anywhere: bash tests/data/gis/make_fixtures.sh
# Text fields are written in code page 936, as the device writes them.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
out="$here/fixtures"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
rm -rf "$out"
mkdir -p "$out"

make_set() {  # name geometry-type srs csv-body
  local name=$1 type=$2 srs=$3 body=$4
  printf '%s\n' "$body" > "$tmp/$name.csv"
  ogr2ogr -f "ESRI Shapefile" "$out/$name.shp" "$tmp/$name.csv" \
    -oo GEOM_POSSIBLE_NAMES=wkt -oo KEEP_GEOM_COLUMNS=NO -oo AUTODETECT_TYPE=YES \
    -nlt "$type" -a_srs "$srs" -lco ENCODING=CP936 -nln "$name"
  rm -f "$out/$name.cpg"
}

make_set points POINT EPSG:4326 'id,wkt,NAME,height,count
1,"POINT (117.25 31.5)",alpha,12.5,3
2,"POINT (-73.125 40.75)",北京,-0.25,0
3,"POINT (0 0)",,,'

make_set pointsz POINTZ EPSG:4326 'id,wkt,NAME
1,"POINT Z (117.25 31.5 45.5)",z1
2,"POINT Z (118 32 -3)",z2'

make_set pointszm POINTZM EPSG:4326 'id,wkt,NAME
1,"POINT ZM (117.25 31.5 45.5 7)",m1
2,"POINT ZM (118 32 -3 8)",m2'

make_set lines LINESTRING EPSG:4326 'id,wkt,NAME
1,"LINESTRING (117 31,117.5 31.25,118 31)",road
2,"MULTILINESTRING ((116 30,116.5 30.5),(117 30,117.5 30.5,118 30))",river'

make_set lineszm LINESTRINGZM EPSG:4326 'id,wkt,NAME
1,"LINESTRING ZM (117 31 10 1,117.5 31.25 11 2,118 31 12 3)",zm1
2,"LINESTRING ZM (116 30 1 4,116.5 30.5 2 5)",zm2'

make_set polygons POLYGON EPSG:32650 'id,wkt,NAME
1,"POLYGON ((500000 3500000,500000 3501000,501000 3501000,501000 3500000,500000 3500000),(500200 3500200,500800 3500200,500800 3500800,500200 3500800,500200 3500200))",field
2,"POLYGON ((502000 3500000,502000 3500500,502500 3500000,502000 3500000))",tri'

make_set polygonsz POLYGONZ EPSG:32650 'id,wkt,NAME
1,"POLYGON Z ((500000 3500000 5,500000 3501000 6,501000 3501000 7,500000 3500000 5))",pz'

make_set multipoints MULTIPOINT EPSG:4326 'id,wkt,NAME
1,"MULTIPOINT (117 31,117.5 31.5,118 32)",cluster'

# A null geometry between two points: its .dbf row must not shift the next one.
make_set nullgeom POINT EPSG:4326 'id,wkt,NAME
1,"POINT (117 31)",first
2,,nothing
3,"POINT (118 32)",third'

ls "$out"
