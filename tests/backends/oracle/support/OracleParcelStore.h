#pragma once
// A small object-model Oracle store on the server stand-in, as GeoMedia's own tools leave
// one: the metadata tables named by GAliasTable in the user's schema, the field mapping that
// ties keys to sequences, the modification log, and the feature class PARCELS (areas in
// EPSG:31256 with area and length columns beside the geometry).
//
// The parcels, by key (ccw exterior rings):
//   1 square 0..10        2 square 20..30 x 0..10      3 triangle (0,20) (10,20) (0,30)
//   4 no geometry         5 square 14..18              6 triangle (20,40) (40,40) (40,20)
//   7 square 26..32 x 10..16
// Against the window 12..28 (kWindow): envelope overlap 5, 6, 7; interaction 5, 7; inside 5.
#include "platform/server/OracleConnection.h"
#include "tests/backends/oracle/support/OracleObjectMetadata.h"

#include <string>

namespace qz::test {

inline constexpr const char* kOraHost = "ora-gis";
inline constexpr const char* kOraPassword = "pa/ss#1";
inline constexpr const char* kOraCSGUID = "{A5E7D3C0-1111-4A2B-9C3D-31256AAAAAAA}";

struct OraWindow {
    double xmin, ymin, xmax, ymax;
};
inline constexpr OraWindow kWindow{12, 12, 28, 28};

struct OraParcel {
    int id;
    const char* name;
    const char* ordinates; // nullptr: no geometry
    double area, length;
};
inline constexpr OraParcel kOraParcels[] = {
    {1, "Eins", "0,0, 10,0, 10,10, 0,10, 0,0", 100, 40},
    {2, "Zwei", "20,0, 30,0, 30,10, 20,10, 20,0", 100, 40},
    {3, "Drei", "0,20, 10,20, 0,30, 0,20", 50, 34.142135623730951},
    {4, "Vier", nullptr, 0, 0},
    {5, "Fünf", "14,14, 18,14, 18,18, 14,18, 14,14", 16, 16},
    {6, "Sechs", "20,40, 40,20, 40,40, 20,40", 200, 68.284271247461902},
    {7, "Sieben", "26,10, 32,10, 32,16, 26,16, 26,10", 36, 24},
};

// A parcel's geometry as WKT ("" for none), for an independent check.
inline std::string OraParcelWkt(const OraParcel& p) {
    if (!p.ordinates) return {};
    std::string wkt = "POLYGON ((";
    bool x = true;
    for (const char* c = p.ordinates; *c; ++c) {
        if (*c == ',') {
            wkt += x ? " " : ",";
            x = !x;
        } else if (*c != ' ' || !x) {
            if (*c != ' ') wkt += *c;
        }
    }
    return wkt + "))";
}

inline std::string OraPolygon(const std::string& ordinates) {
    return "MDSYS.SDO_GEOMETRY(2003, 31256, NULL, MDSYS.SDO_ELEM_INFO_ARRAY(1,1003,1), "
           "MDSYS.SDO_ORDINATE_ARRAY(" +
           ordinates + "))";
}

// The store in the schema of `gis` (a connection as the user GIS, not logging).
inline void BuildParcelStore(server::OracleConnection& gis) {
    gis.StoreUser("GIS", kOraPassword);
    CreateObjectMetadata(gis);
    gis.ExecSQL("CREATE SEQUENCE SEQ_PARCELS_ID START WITH 100");
    gis.ExecSQL(
        "CREATE TABLE PARCELS (ID NUMBER(10) NOT NULL, NAME VARCHAR2(40), GEOMETRY MDSYS.SDO_GEOMETRY, "
        "GEOMETRY_A NUMBER, GEOMETRY_L NUMBER, CONSTRAINT PK_PARCELS PRIMARY KEY (ID))");
    gis.ExecSQL("INSERT INTO GFEATURES VALUES ('PARCELS', 2, 'GEOMETRY', 'Grundstücke')");
    gis.ExecSQL("INSERT INTO GFIELDLOOKUP VALUES (1, 'PARCELS', 'ID')");
    gis.ExecSQL("INSERT INTO GFIELDLOOKUP VALUES (2, 'PARCELS', 'NAME')");
    gis.ExecSQL("INSERT INTO GFIELDLOOKUP VALUES (3, 'PARCELS', 'GEOMETRY')");
    gis.ExecSQL("INSERT INTO ATTRIBUTEPROPERTIES VALUES (1, 1, 'Schlüssel', NULL, 4, 1, 0)");
    gis.ExecSQL("INSERT INTO ATTRIBUTEPROPERTIES VALUES (2, 0, 'Name', NULL, 10, 1, 0)");
    gis.ExecSQL(std::string("INSERT INTO GEOMETRYPROPERTIES VALUES (3, 1, 2, '") + kOraCSGUID +
                "', 'Fläche')");
    AddGaussKruegerEast(gis, kOraCSGUID);
    gis.ExecSQL(
        "INSERT INTO GORACLEFIELDMAPPING VALUES ('GIS', 'PARCELS', 'ID', 4, 'GIS', 'SEQ_PARCELS_ID')");
    gis.ExecSQL("INSERT INTO GORACLEFIELDMAPPING VALUES ('GIS', 'GMODIFICATIONLOG', 'MODIFICATIONNUMBER', 4, "
                "'GIS', 'MODLOG_SEQ')");
    RegisterSdoColumn(gis, "PARCELS", "GEOMETRY");
    for (const OraParcel& p : kOraParcels) {
        const std::string geometry = p.ordinates ? OraPolygon(p.ordinates) : std::string("NULL");
        const std::string side =
            p.ordinates ? std::to_string(p.area) + ", " + std::to_string(p.length) : "NULL, NULL";
        gis.ExecSQL("INSERT INTO PARCELS VALUES (" + std::to_string(p.id) + ", '" + p.name + "', " +
                    geometry + ", " + side + ")");
    }
}

} // namespace qz::test
