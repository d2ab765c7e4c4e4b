#!/usr/bin/env python3
"""Writes the seed files of srs_wkt_fuzz into corpus/srs_wkt_fuzz: projection files as the
host reads them (one line of WKT in the ANSI code page), made by GDAL's osr from EPSG codes
of the systems the users meet and of each kind of projection the stored values take apart,
in the WKT forms a .prj file or a GeoPackage holds."""
import os

from osgeo import osr

# name: EPSG code, WKT form
SEEDS = {
    "austria_gk_east_wkt1": (31256, "WKT1"),
    "austria_gk_east_esri": (31256, "WKT1_ESRI"),
    "austria_lambert_two_parallels_wkt2": (31287, "WKT2_2019"),
    "wgs84_geographic": (4326, "WKT1"),
    "wgs84_3d_geographic_wkt2": (4979, "WKT2_2019"),
    "utm33n_wkt2_2015": (32633, "WKT2_2015"),
    "swiss_oblique_mercator": (2056, "WKT1"),
    "polar_stereographic": (3031, "WKT1"),
    "compound_with_height": (5972, "WKT2_2019"),
    "geocentric_refused": (4978, "WKT1"),
}

EXTRA = {
    # A system without an authority, bound to WGS 84 by seven parameters, in Latin-1 bytes.
    "bound_towgs84_latin1": ('PROJCS["Gauß-Krüger M34",GEOGCS["MGI",DATUM["MGI",SPHEROID["Bessel 1841",'
                             '6377397.155,299.1528128],TOWGS84[577.326,90.129,463.919,5.137,1.474,5.297,2.4232]],'
                             'PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]],PROJECTION["Transverse_Mercator"],'
                             'PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",16.3333333333333],'
                             'PARAMETER["scale_factor",1],PARAMETER["false_easting",750000],'
                             'PARAMETER["false_northing",-5000000],UNIT["metre",1]]\r\n').encode("cp1252"),
    "engineering_refused": b'LOCAL_CS["Werkskoordinaten",LOCAL_DATUM["Werk",0],UNIT["metre",1],AXIS["X",EAST],AXIS["Y",NORTH]]\n',
    "not_wkt": b"+proj=tmerc +lat_0=0 +lon_0=16.33333333333333 +k=1 +x_0=0 +y_0=-5000000 +ellps=bessel\n",
}


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "srs_wkt_fuzz")
    os.makedirs(out, exist_ok=True)
    for name, (code, form) in SEEDS.items():
        srs = osr.SpatialReference()
        srs.ImportFromEPSG(code)
        if form == "WKT1_ESRI":
            srs.MorphToESRI()
            wkt = srs.ExportToWkt()
        else:
            wkt = srs.ExportToWkt([f"FORMAT={form}"])
        with open(os.path.join(out, name + ".prj"), "wb") as f:
            f.write(wkt.encode("cp1252", errors="replace") + b"\n")
    for name, data in EXTRA.items():
        with open(os.path.join(out, name + ".prj"), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
