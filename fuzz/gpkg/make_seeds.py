#!/usr/bin/env python3
"""Writes the seed files of gpkg_fuzz into corpus/gpkg_fuzz. Each is a request and a file
(the layout is described in GeoPackageFileFuzz.cpp): the spatial operator, the window and
an attribute filter, then either a tiny GeoPackage (512-byte pages, only the catalogue
tables the data server reads) with points, lines and polygons, Z and M, empty and NULL
values, an attribute table, a name with a dot and a blank, and tables with and without an
R-tree; or one geometry in the GeoPackage binary form, with and without an envelope."""
import os
import sqlite3
import struct
import sys


def gp(wkb, srs=31256, empty=False):
    flags = 0x01 | (0x10 if empty else 0)
    return b"GP\x00" + bytes([flags]) + struct.pack("<i", srs) + wkb


def header(kind, z=False, m=False):
    return struct.pack("<BI", 1, kind + (1000 if z else 0) + (2000 if m else 0))


def coords(points):
    return b"".join(struct.pack("<" + "d" * len(p), *p) for p in points)


def ring(points):
    return struct.pack("<I", len(points)) + coords(points)


def box(points):
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return (min(xs), max(xs), min(ys), max(ys))


# Each geometry with its envelope (minx, maxx, miny, maxy) for the R-tree; None for none.
POINT = (header(1) + coords([(1.5, 2.5)]), box([(1.5, 2.5)]))
POINT_ZM = (header(1, True, True) + coords([(1, 2, 3, 4)]), box([(1, 2)]))
LINE_Z = (header(2, True) + ring([(0, 0, 1), (5, 5, 2), (10, 0, 3)]), box([(0, 0), (10, 5)]))
POLYGON_HOLE = (header(3) + struct.pack("<I", 2) + ring([(0, 0), (10, 0), (10, 10), (0, 10), (0, 0)]) +
                ring([(2, 2), (3, 3), (3, 2), (2, 2)]), box([(0, 0), (10, 10)]))
MULTIPOLYGON = (header(6) + struct.pack("<I", 2) + header(3) + struct.pack("<I", 1) +
                ring([(0, 0), (1, 0), (1, 1), (0, 0)]) + header(3) + struct.pack("<I", 1) +
                ring([(5, 5), (6, 5), (6, 6), (5, 5)]), box([(0, 0), (6, 6)]))
EMPTY_POLYGON = (header(3) + struct.pack("<I", 0), None)

CATALOGUE = """
PRAGMA page_size = 512;
CREATE TABLE gpkg_spatial_ref_sys (srs_name TEXT NOT NULL, srs_id INTEGER PRIMARY KEY, organization TEXT NOT NULL,
  organization_coordsys_id INTEGER NOT NULL, definition TEXT NOT NULL, description TEXT);
INSERT INTO gpkg_spatial_ref_sys VALUES ('MGI / Austria GK East', 31256, 'EPSG', 31256, 'PROJCS["MGI / Austria GK East",GEOGCS["MGI",DATUM["Militar-Geographische_Institut",SPHEROID["Bessel 1841",6377397.155,299.1528128]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]],PROJECTION["Transverse_Mercator"],PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",16.3333333333333],PARAMETER["scale_factor",1],PARAMETER["false_easting",0],PARAMETER["false_northing",-5000000],UNIT["metre",1],AUTHORITY["EPSG","31256"]]', NULL);
CREATE TABLE gpkg_contents (table_name TEXT PRIMARY KEY, data_type TEXT NOT NULL, identifier TEXT UNIQUE,
  description TEXT DEFAULT '', last_change DATETIME, min_x DOUBLE, min_y DOUBLE, max_x DOUBLE, max_y DOUBLE,
  srs_id INTEGER);
CREATE TABLE gpkg_geometry_columns (table_name TEXT NOT NULL, column_name TEXT NOT NULL,
  geometry_type_name TEXT NOT NULL, srs_id INTEGER NOT NULL, z TINYINT NOT NULL, m TINYINT NOT NULL,
  PRIMARY KEY (table_name, column_name));
"""


def feature_table(db, name, type_name, z, m, values, side_columns="", rtree=False):
    db.execute(f'CREATE TABLE "{name}" (fid INTEGER PRIMARY KEY AUTOINCREMENT, geom {type_name}, '
               f'name TEXT, n INTEGER, r REAL{side_columns})')
    db.execute("INSERT INTO gpkg_contents (table_name, data_type, identifier, srs_id) VALUES (?, 'features', ?, 31256)",
               (name, name))
    db.execute("INSERT INTO gpkg_geometry_columns VALUES (?, 'geom', ?, 31256, ?, ?)", (name, type_name, z, m))
    if rtree:
        db.execute(f'CREATE VIRTUAL TABLE "rtree_{name}_geom" USING rtree(id, minx, maxx, miny, maxy)')
    for i, value in enumerate(values):
        blob = None
        if value is not None:
            wkb, envelope = value
            blob = gp(wkb, empty=envelope is None)
        cursor = db.execute(f'INSERT INTO "{name}" (geom, name, n, r) VALUES (?, ?, ?, ?)',
                            (blob, f"row {i}", i, i / 4))
        if rtree and value is not None and value[1] is not None:
            db.execute(f'INSERT INTO "rtree_{name}_geom" VALUES (?, ?, ?, ?, ?)', (cursor.lastrowid, *value[1]))


def attributes(db):
    db.execute("CREATE TABLE owners (id INTEGER PRIMARY KEY, name TEXT, born DATE, share REAL, photo BLOB)")
    db.execute("INSERT INTO gpkg_contents (table_name, data_type, identifier) VALUES ('owners', 'attributes', 'owners')")
    db.execute("INSERT INTO owners VALUES (1, 'Ann', '1970-01-02', 0.5, x'00ff')")
    db.execute("INSERT INTO owners VALUES (2, 'Bob', '1980-03-04', 0.25, NULL)")


FILES = {
    "polygons": lambda db: feature_table(db, "parcels", "POLYGON", 0, 0, [POLYGON_HOLE, None, EMPTY_POLYGON]),
    "polygons_rtree": lambda db: feature_table(db, "parcels", "POLYGON", 0, 0, [POLYGON_HOLE, None, EMPTY_POLYGON],
                                               rtree=True),
    "multipolygons": lambda db: feature_table(db, "my.parcels x", "MULTIPOLYGON", 0, 0, [MULTIPOLYGON]),
    "lines_z": lambda db: feature_table(db, "roads", "LINESTRING", 1, 0, [LINE_Z]),
    "lines_z_rtree": lambda db: feature_table(db, "roads", "LINESTRING", 1, 0, [LINE_Z], rtree=True),
    "points_zm": lambda db: feature_table(db, "spots", "POINT", 1, 1, [POINT_ZM]),
    "points_zm_rtree": lambda db: feature_table(db, "spots", "POINT", 1, 1, [POINT_ZM], rtree=True),
    "text_points": lambda db: feature_table(db, "labels", "POINT", 0, 0, [POINT],
                                            ", geom_TEXT TEXT, geom_RO REAL, geom_TF INTEGER"),
    "attributes": attributes,
}

# The operators as the first byte chooses them: none, within (1), intersects (3), 0, 7.
NONE, WITHIN, INTERSECTS, OP0, OP7 = range(5)
# The window's shapes as the second byte chooses them.
AS_GIVEN, AROUND, POINT_WINDOW, POINT_GEOMETRY, NO_WIDTH, NO_HEIGHT, LARGE, WHOLE_PLANE = range(8)

# Seed name: file, operator, window shape, its four numbers, attribute filter.
SEEDS = {
    "attributes": ("attributes", NONE, AS_GIVEN, (0, 0, 0, 0), ""),
    "attributes_where": ("attributes", NONE, AS_GIVEN, (0, 0, 0, 0), "share > 0.25 AND born < '1975-01-01'"),
    "polygons": ("polygons", NONE, AS_GIVEN, (0, 0, 0, 0), ""),
    "polygons_within_box": ("polygons", WITHIN, AROUND, (-1, -1, 11, 11), ""),
    "polygons_inverted_box_where": ("polygons", INTERSECTS, AS_GIVEN, (10, 10, 0, 0), "name LIKE 'row%'"),
    "polygons_rtree_intersects": ("polygons_rtree", INTERSECTS, AROUND, (-1, -1, 4, 4), "n >= 0"),
    "polygons_rtree_within_point": ("polygons_rtree", WITHIN, POINT_WINDOW, (5, 5, 0, 0), ""),
    "polygons_rtree_envelope_large": ("polygons_rtree", OP0, LARGE, (0, 0, 0, 0), ""),
    "multipolygons_no_width": ("multipolygons", OP0, NO_WIDTH, (0.5, 0, 0, 1), ""),
    "lines_z_no_height": ("lines_z", INTERSECTS, NO_HEIGHT, (0, 2.5, 10, 0), ""),
    "lines_z_rtree_whole_plane": ("lines_z_rtree", INTERSECTS, WHOLE_PLANE, (0, 0, 0, 0), "r < 1"),
    "points_zm_point_window": ("points_zm", INTERSECTS, POINT_WINDOW, (1, 2, 0, 0), ""),
    "points_zm_rtree_point_geometry": ("points_zm_rtree", OP7, POINT_GEOMETRY, (1, 2, 0, 0), ""),
    "text_points_within_large": ("text_points", WITHIN, LARGE, (0, 0, 0, 0), "geom_RO IS NULL"),
}


# Geometries alone, for the GeoPackage the target makes around them (its R-tree chosen by the
# window byte's high bit): seed name, geometry, operator, window shape, its four numbers, filter.
RTREE = 0x80
XY_ENVELOPE, XYZ_ENVELOPE = 0x02, 0x04


def gp_envelope(wkb, flags, envelope):
    return b"GP\x00" + bytes([0x01 | flags]) + struct.pack("<i", 31256) + struct.pack(f"<{len(envelope)}d", *envelope) + wkb


GEOMETRY_SEEDS = {
    "geometry_polygon_intersects": (gp(POLYGON_HOLE[0]), INTERSECTS, AROUND, (-1, -1, 4, 4), ""),
    "geometry_polygon_rtree_within": (gp(POLYGON_HOLE[0]), WITHIN, AROUND | RTREE, (-1, -1, 31, 11), ""),
    "geometry_point_point_window": (gp(POINT[0]), INTERSECTS, POINT_WINDOW, (1.5, 2.5, 0, 0), ""),
    "geometry_line_z_envelope_rtree": (gp_envelope(LINE_Z[0], XYZ_ENVELOPE, (0, 10, 0, 5, 1, 3)), OP7,
                                       NO_HEIGHT | RTREE, (0, 2.5, 10, 0), "name = 'row'"),
    "geometry_multipolygon_envelope_large": (gp_envelope(MULTIPOLYGON[0], XY_ENVELOPE, (0, 6, 0, 6)), OP0, LARGE,
                                             (0, 0, 0, 0), ""),
    "geometry_empty_polygon_whole_plane": (gp(EMPTY_POLYGON[0], empty=True), INTERSECTS, WHOLE_PLANE | RTREE,
                                           (0, 0, 0, 0), ""),
}


def make_file(fill):
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "seed.tmp.gpkg")
    if os.path.exists(path):
        os.remove(path)
    db = sqlite3.connect(path)
    db.executescript(CATALOGUE)
    fill(db)
    db.commit()
    db.execute("VACUUM")
    db.close()
    with open(path, "rb") as f:
        data = f.read()
    os.remove(path)
    return data


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "gpkg_fuzz")
    os.makedirs(out, exist_ok=True)
    files = {name: make_file(fill) for name, fill in FILES.items()}
    for name, (file, op, shape, numbers, where) in SEEDS.items():
        text = where.encode()
        request = struct.pack("<BB4dB", op, shape, *numbers, len(text))
        path = os.path.join(out, name)
        with open(path, "wb") as f:
            f.write(request + files[file] + text)
        print(f"{path}: {os.path.getsize(path)} bytes", file=sys.stderr)
    for name, (geometry, op, shape, numbers, where) in GEOMETRY_SEEDS.items():
        text = where.encode()
        with open(os.path.join(out, name), "wb") as f:
            f.write(struct.pack("<BB4dB", op, shape, *numbers, len(text)) + geometry + text)


if __name__ == "__main__":
    main()
