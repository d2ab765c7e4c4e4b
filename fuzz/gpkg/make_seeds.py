#!/usr/bin/env python3
"""Writes the seed files of gpkg_fuzz into corpus/gpkg_fuzz: tiny GeoPackages (512-byte
pages, only the catalogue tables the data server reads) with points, lines and polygons,
Z and M, empty and NULL values, an attribute table and a name with a dot and a blank."""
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


POINT = header(1) + coords([(1.5, 2.5)])
POINT_ZM = header(1, True, True) + coords([(1, 2, 3, 4)])
LINE_Z = header(2, True) + ring([(0, 0, 1), (5, 5, 2), (10, 0, 3)])
POLYGON_HOLE = header(3) + struct.pack("<I", 2) + ring([(0, 0), (10, 0), (10, 10), (0, 10), (0, 0)]) + \
    ring([(2, 2), (3, 3), (3, 2), (2, 2)])
MULTIPOLYGON = header(6) + struct.pack("<I", 2) + header(3) + struct.pack("<I", 1) + \
    ring([(0, 0), (1, 0), (1, 1), (0, 0)]) + header(3) + struct.pack("<I", 1) + \
    ring([(5, 5), (6, 5), (6, 6), (5, 5)])
EMPTY_POLYGON = header(3) + struct.pack("<I", 0)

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


def feature_table(db, name, type_name, z, m, values, side_columns=""):
    db.execute(f'CREATE TABLE "{name}" (fid INTEGER PRIMARY KEY AUTOINCREMENT, geom {type_name}, '
               f'name TEXT, n INTEGER, r REAL{side_columns})')
    db.execute("INSERT INTO gpkg_contents (table_name, data_type, identifier, srs_id) VALUES (?, 'features', ?, 31256)",
               (name, name))
    db.execute("INSERT INTO gpkg_geometry_columns VALUES (?, 'geom', ?, 31256, ?, ?)", (name, type_name, z, m))
    for i, value in enumerate(values):
        db.execute(f'INSERT INTO "{name}" (geom, name, n, r) VALUES (?, ?, ?, ?)', (value, f"row {i}", i, i / 4))


SEEDS = {
    "polygons": lambda db: feature_table(db, "parcels", "POLYGON", 0, 0,
                                         [gp(POLYGON_HOLE), None, gp(EMPTY_POLYGON, empty=True)]),
    "multipolygons": lambda db: feature_table(db, "my.parcels x", "MULTIPOLYGON", 0, 0, [gp(MULTIPOLYGON)]),
    "lines_z": lambda db: feature_table(db, "roads", "LINESTRING", 1, 0, [gp(LINE_Z)]),
    "points_zm": lambda db: feature_table(db, "spots", "POINT", 1, 1, [gp(POINT_ZM)]),
    "text_points": lambda db: feature_table(db, "labels", "POINT", 0, 0, [gp(POINT)],
                                            ", geom_TEXT TEXT, geom_RO REAL, geom_TF INTEGER"),
    "attributes": lambda db: (
        db.execute("CREATE TABLE owners (id INTEGER PRIMARY KEY, name TEXT, born DATE, share REAL, photo BLOB)"),
        db.execute("INSERT INTO gpkg_contents (table_name, data_type, identifier) VALUES ('owners', 'attributes', 'owners')"),
        db.execute("INSERT INTO owners VALUES (1, 'Ann', '1970-01-02', 0.5, x'00ff')")),
}


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "gpkg_fuzz")
    os.makedirs(out, exist_ok=True)
    for name, fill in SEEDS.items():
        path = os.path.join(out, name)
        if os.path.exists(path):
            os.remove(path)
        db = sqlite3.connect(path)
        db.executescript(CATALOGUE)
        fill(db)
        db.commit()
        db.execute("VACUUM")
        db.close()
        print(f"{path}: {os.path.getsize(path)} bytes", file=sys.stderr)


if __name__ == "__main__":
    main()
