/*
 * Builds the store of the relational model that the Oracle tests open as GIS: metadata tables
 * under quoted mixed-case names, their alias rows, two sequences, and the feature tables PARCELS
 * and LABELS, each with an _SDOGEOM table beside it. Each parcel's ring becomes one blob, which
 * goes through TBlobWriterSDO as rows and also gives the parcel's MER bounds. Labels are inserted
 * with bound parameters and then written as rows the same way. MSGIS is added only on request.
 * AddPointLayer needs the metadata tables, so it runs after BuildRelationalStore, with index
 * numbers clear of the 1 to 5 used there.
 */
#pragma once
// A small store of Oracle's older relational model on the server stand-in: GeoMedia's
// metadata tables under quoted mixed-case names, the modification log (its SESSIONID and
// MODIFIEDDATE plain), one sequence for every key, and two feature classes whose
// geometries are rows of <class>_SDOGEOM written by the system's own row writer:
//   PARCELS: the areas of OracleParcelStore.h (key = GDO_GID; parcel 4 has no rows), with
//            their MER columns for the tile component;
//   LABELS:  a text layer: the text blob in the feature table's GEOMETRY column, the point
//            and rotation as rows.
#include "backends/oracle/GDatabaseOra.h"
#include "backends/oracle/geometry/BlobWriterSDO.h"
#include "foundation/util/Variants_QZ.h"
#include "platform/dac/SqlCommand.h"
#include "platform/server/OracleConnection.h"
#include "tests/backends/oracle/support/OracleParcelStore.h"
#include "tests/support/BlobBytes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace qz::test {

// Every GeometryProperties row here and in AddPointLayer names this GUID, and it is the single row
// of GCoordSystem.
inline constexpr const char* kRelCSGUID = "{A5E7D3C0-2222-4A2B-9C3D-31256BBBBBBB}";

// The columns of an _SDOGEOM table with eight vertex pairs, keyed as the model keys them.
inline std::string SdoGeomColumns() {
    // The primary key spans SDO_GID, SDO_ESEQ and SDO_SEQ, so a feature may have several rows. The
    // loop adds SDO_X1, SDO_Y1 through SDO_X8, SDO_Y8, which is 16 coordinate columns;
    // AddPointLayer fills only SDO_X1 and SDO_Y1.
    std::string columns = "SDO_GID NUMBER(10) NOT NULL, SDO_ESEQ NUMBER(10) NOT NULL, SDO_SEQ NUMBER(10) NOT "
                          "NULL, SDO_ETYPE NUMBER(5), GDO_ATTRIBUTES NUMBER(10), GDO_NORMAL1 NUMBER, "
                          "GDO_NORMAL2 NUMBER, GDO_NORMAL3 NUMBER, GDO_RADIUS NUMBER, SDO_ORIENTATION NUMBER";
    for (int i = 1; i <= 8; ++i)
        columns += ", SDO_X" + std::to_string(i) + " NUMBER, SDO_Y" + std::to_string(i) + " NUMBER";
    return columns + ", PRIMARY KEY (SDO_GID, SDO_ESEQ, SDO_SEQ)";
}

// A parcel's exterior ring as a blob.
inline std::string RelParcelBlob(const OraParcel& p) {
    // p.ordinates must not be null; BuildRelationalStore checks first. strtod reads each number,
    // and the commas and spaces after it are skipped. For parcel 5, "14,14, 18,14, 18,18, 14,18,
    // 14,14" gives 10 numbers, which is 5 vertices including the repeated closing one.
    std::vector<double> v;
    for (const char* c = p.ordinates; *c;) {
        char* end = nullptr;
        v.push_back(std::strtod(c, &end));
        c = end;
        while (*c == ',' || *c == ' ') ++c;
    }
    // The count is v.size()/2, and the loop condition i + 1 < v.size() drops a trailing unpaired
    // number.
    std::string body = blob::I32(static_cast<int32_t>(v.size() / 2));
    for (std::size_t i = 0; i + 1 < v.size(); i += 2) body += blob::Xyz(v[i], v[i + 1]);
    return blob::Guid(0xC3) + body; // PolygonGeometry
}

// gid keys both the LABELS row and its _SDOGEOM rows. x and y serve as the text point and as all
// four MER values.
struct RelLabel {
    int gid;
    double x, y, rotation; // rotation in degrees
    const char* text;
};
// Label 1 at (15,15) lies inside kWindow (12..28), and label 2 at (50,50) lies outside it.
inline constexpr RelLabel kRelLabels[] = {{1, 15, 15, 90, "Fünf"}, {2, 50, 50, 0, "Fern"}};

inline std::string RelLabelBlob(const RelLabel& l) {
    const std::string text(l.text);
    // The text is passed to TextPoint as a 4-byte length, the byte count of text, followed by its
    // bytes.
    return blob::TextPoint({l.x, l.y}, l.rotation, {0, 0, 1, 0},
                           blob::I32(static_cast<int32_t>(text.size())) + text);
}

// Writes blobs as a feature's rows through the system's writer.
inline void WriteSdoRows(server::OracleConnection& gis, const std::string& layer, int gid,
                         const std::string& bytes) {
    // A fresh writer is made for each call, bound to the caller's session. It splits the blob into
    // the rows of layer's _SDOGEOM table under gid.
    TBlobWriterSDO writer;
    writer.SetSession(&gis);
    writer.SetLayer(layer);
    writer.Write(StringAlsVarByteArray(bytes), gid);
}

// The store in the schema of `gis` (a connection as the user GIS, not logging). WithMsgis
// adds the tile component's row naming the MER columns.
inline void BuildRelationalStore(server::OracleConnection& gis, bool WithMsgis) {
    // Lets a later login as GIS with kOraPassword succeed.
    gis.StoreUser("GIS", kOraPassword);
    // Only the metadata names are quoted. SESSIONID and MODIFIEDDATE in ModificationLog and the
    // feature tables are created unquoted, so their names are stored in upper case. GEOMEDIA_SEQ
    // starts at 1000 and serves every key. Only LABELS has a GEOMETRY BLOB column; the parcels'
    // shapes exist only as rows.
    const std::string ddl[] = {
        "CREATE TABLE \"GAliasTable\" (\"TableType\" VARCHAR2(64), \"TableName\" VARCHAR2(255))",
        "CREATE TABLE \"GFeatures\" (\"FeatureName\" VARCHAR2(255), \"GeometryType\" NUMBER(5), "
        "\"PrimaryGeometryFieldName\" VARCHAR2(255), \"FeatureDescription\" VARCHAR2(255))",
        "CREATE TABLE \"FieldLookup\" (\"IndexID\" NUMBER(10) PRIMARY KEY, \"FeatureName\" VARCHAR2(255), "
        "\"FieldName\" VARCHAR2(255))",
        "CREATE TABLE \"AttributeProperties\" (\"IndexID\" NUMBER(10) PRIMARY KEY, \"IsKeyField\" NUMBER(1), "
        "\"FieldDescription\" VARCHAR2(255), \"FieldFormat\" VARCHAR2(255), \"FieldType\" NUMBER(5), "
        "\"IsFieldDisplayable\" NUMBER(1), \"FieldPrecision\" NUMBER(5))",
        "CREATE TABLE \"GeometryProperties\" (\"IndexID\" NUMBER(10) PRIMARY KEY, \"PrimaryGeometryFlag\" "
        "NUMBER(1), \"GeometryType\" NUMBER(5), \"GCoordSystemGUID\" VARCHAR2(64), \"FieldDescription\" "
        "VARCHAR2(255))",
        "CREATE TABLE \"ColumnMetadata\" (\"TableName\" VARCHAR2(255), \"ColumnName\" VARCHAR2(255), "
        "\"ColumnType\" NUMBER(10), \"Attributes\" NUMBER(10))",
        "CREATE TABLE \"GCoordSystem\" (\"CSGUID\" VARCHAR2(64) PRIMARY KEY, \"Name\" VARCHAR2(255))",
        "CREATE TABLE \"ModificationLog\" (\"ModificationNumber\" NUMBER(10) PRIMARY KEY, \"Type\" "
        "NUMBER(5), "
        "\"ModifiedTableID\" NUMBER(10), SESSIONID NUMBER(10), MODIFIEDDATE DATE, \"KeyValue1\" "
        "VARCHAR2(255), \"KeyValue2\" VARCHAR2(255), \"KeyValue3\" VARCHAR2(255), \"KeyValue4\" "
        "VARCHAR2(255), "
        "\"KeyValue5\" VARCHAR2(255), \"KeyValue6\" VARCHAR2(255), \"KeyValue7\" VARCHAR2(255), "
        "\"KeyValue8\" "
        "VARCHAR2(255))",
        "CREATE TABLE \"ModifiedTables\" (\"ModifiedTableID\" NUMBER(10) PRIMARY KEY, \"TableName\" "
        "VARCHAR2(255), \"KeyField1\" VARCHAR2(255))",
        "CREATE SEQUENCE GEOMEDIA_SEQ START WITH 1000",
        "CREATE SEQUENCE GDOO_MODLOGSEQUENCE START WITH 1",
        "CREATE TABLE PARCELS (GDO_GID NUMBER(10) PRIMARY KEY, NAME VARCHAR2(40), MER_LLX NUMBER, MER_LLY "
        "NUMBER, MER_URX NUMBER, MER_URY NUMBER)",
        "CREATE TABLE PARCELS_SDOGEOM (" + SdoGeomColumns() + ")",
        "CREATE TABLE LABELS (GDO_GID NUMBER(10) PRIMARY KEY, GEOMETRY BLOB, MER_LLX NUMBER, MER_LLY NUMBER, "
        "MER_URX NUMBER, MER_URY NUMBER)",
        "CREATE TABLE LABELS_SDOGEOM (" + SdoGeomColumns() + ")",
    };
    // The tables must exist before any of the alias or metadata rows below are inserted.
    for (const std::string& s : ddl) gis.ExecSQL(s);
    // Each alias maps a type name to its quoted table name. Unlike CreateObjectMetadata, this list
    // has no GOracleFieldMapping entry.
    const char* aliases[][2] = {{"INGRFeatures", "GFeatures"},
                                {"INGRFieldLookup", "FieldLookup"},
                                {"INGRAttributeProperties", "AttributeProperties"},
                                {"INGRGeometryProperties", "GeometryProperties"},
                                {"GCoordSystemTable", "GCoordSystem"},
                                {"GModifications", "ModificationLog"},
                                {"GModifiedTables", "ModifiedTables"}};
    for (const auto& a : aliases)
        gis.ExecSQL(std::string("INSERT INTO \"GAliasTable\" VALUES ('") + a[0] + "', '" + a[1] + "')");
    // IndexIDs 1 to 5 are taken here: 1, 2 and 4 are attributes, and 3 and 5 are geometries.
    // LABELS.GEOMETRY has no AttributeProperties row.
    const std::string fixed[] = {
        "INSERT INTO \"GFeatures\" VALUES ('PARCELS', 2, 'GEOMETRY', 'Grundstücke')",
        "INSERT INTO \"GFeatures\" VALUES ('LABELS', 5, 'GEOMETRY', 'Beschriftung')",
        "INSERT INTO \"FieldLookup\" VALUES (1, 'PARCELS', 'GDO_GID')",
        "INSERT INTO \"FieldLookup\" VALUES (2, 'PARCELS', 'NAME')",
        "INSERT INTO \"FieldLookup\" VALUES (3, 'PARCELS', 'GEOMETRY')",
        "INSERT INTO \"FieldLookup\" VALUES (4, 'LABELS', 'GDO_GID')",
        "INSERT INTO \"FieldLookup\" VALUES (5, 'LABELS', 'GEOMETRY')",
        "INSERT INTO \"AttributeProperties\" VALUES (1, 1, 'Schlüssel', NULL, 4, 1, 0)",
        "INSERT INTO \"AttributeProperties\" VALUES (2, 0, 'Name', NULL, 10, 1, 0)",
        "INSERT INTO \"AttributeProperties\" VALUES (4, 1, 'Schlüssel', NULL, 4, 1, 0)",
        std::string("INSERT INTO \"GeometryProperties\" VALUES (3, 1, 2, '") + kRelCSGUID + "', 'Fläche')",
        std::string("INSERT INTO \"GeometryProperties\" VALUES (5, 1, 5, '") + kRelCSGUID + "', 'Text')",
        "INSERT INTO \"ColumnMetadata\" VALUES ('PARCELS', 'GDO_GID', 4, 17)",
        "INSERT INTO \"ColumnMetadata\" VALUES ('LABELS', 'GDO_GID', 4, 17)",
        std::string("INSERT INTO \"GCoordSystem\" VALUES ('") + kRelCSGUID + "', 'MGI / Austria GK East')",
    };
    for (const std::string& s : fixed) gis.ExecSQL(s);
    // Parcel 4 has no ordinates: its MER columns stay NULL and no _SDOGEOM rows are written for
    // it.
    for (const OraParcel& p : kOraParcels) {
        std::string mer = "NULL, NULL, NULL, NULL";
        if (p.ordinates) {
            const std::string blob = RelParcelBlob(p);
            // The bounds start at ±1e300, so the first vertex replaces all four.
            double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
            // The loop assumes 16 bytes of GUID and 4 bytes of count ahead of the vertices, and 24
            // bytes per vertex, and it reads the first two doubles of each. For parcel 7, the
            // vertices (26,10) to (32,16) give 26, 10, 32, 16.
            for (std::size_t at = 16 + 4; at + 24 <= blob.size(); at += 24) {
                double x = 0, y = 0;
                std::memcpy(&x, blob.data() + at, 8);
                std::memcpy(&y, blob.data() + at + 8, 8);
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
            }
            // std::to_string prints six decimals, for example "26.000000", and the insert takes
            // that as a number.
            mer = std::to_string(x0) + ", " + std::to_string(y0) + ", " + std::to_string(x1) + ", " +
                  std::to_string(y1);
        }
        gis.ExecSQL("INSERT INTO PARCELS VALUES (" + std::to_string(p.id) + ", '" + p.name + "', " + mer +
                    ")");
        // The blob is built again from the same ordinates, so the rows match the MER bounds
        // computed above.
        if (p.ordinates) WriteSdoRows(gis, "PARCELS", p.id, RelParcelBlob(p));
    }
    for (const RelLabel& l : kRelLabels) {
        dac::SqlCommand insert(gis);
        // Blob bytes cannot go into the SQL text, hence the bound parameters. :3 and :4 are each
        // used twice, so MER_LLX = MER_URX = x and MER_LLY = MER_URY = y.
        insert.SQL().SetText("INSERT INTO LABELS VALUES (:1, :2, :3, :4, :3, :4)");
        insert.Params().ParamByName("1").SetAsInteger(l.gid);
        insert.Params().ParamByName("2").SetAsBytes(RelLabelBlob(l));
        insert.Params().ParamByName("3").SetAsFloat(l.x);
        insert.Params().ParamByName("4").SetAsFloat(l.y);
        insert.Execute();
        WriteSdoRows(gis, "LABELS", l.gid, RelLabelBlob(l));
    }
    // The row names the MER columns that PARCELS, LABELS and AddPointLayer's tables all have,
    // matching the row OracleRTest adds with "MER_LLX".
    if (WithMsgis) {
        gis.ExecSQL(
            "CREATE TABLE MSGIS (SINDEXML NUMBER(10), SINDEXTX NUMBER(10), SINDEXTY NUMBER(10), SINDEXDT "
            "NUMBER(10), SINDEXFN VARCHAR2(30), SMERLLXFN VARCHAR2(30), SMERLLYFN VARCHAR2(30), SMERURXFN "
            "VARCHAR2(30), SMERURYFN VARCHAR2(30))");
        gis.ExecSQL(
            "INSERT INTO MSGIS VALUES (8, 16, 16, 4, 'TILE', 'MER_LLX', 'MER_LLY', 'MER_URX', 'MER_URY')");
    }
}

// A further class Name of Count points (GDO_GID 1..Count at (GID, GID)), written straight as
// rows; GeometryType 5 makes it a text layer with an empty text blob per feature. Index
// numbers of the metadata from IndexBase on.
inline void AddPointLayer(server::OracleConnection& gis, const std::string& Name, int Count, int GeometryType,
                          int IndexBase) {
    const bool text = GeometryType == 5;
    // The table names go through TGDatabaseOra::OraName before they are used in DDL, while the
    // GFeatures and FieldLookup rows keep Name as given.
    const std::string table = TGDatabaseOra::OraName(Name);
    const std::string rows = TGDatabaseOra::OraName(Name + "_SDOGEOM");
    gis.ExecSQL("CREATE TABLE " + table + " (GDO_GID NUMBER(10) PRIMARY KEY" +
                std::string(text ? ", GEOMETRY BLOB" : "") +
                ", MER_LLX NUMBER, MER_LLY NUMBER, MER_URX NUMBER, MER_URY NUMBER)");
    gis.ExecSQL("CREATE TABLE " + rows + " (" + SdoGeomColumns() + ")");
    // GDO_GID takes IndexBase and GEOMETRY takes IndexBase + 1. FieldLookup and
    // AttributeProperties key on IndexID, so a base that clashes with 1 to 5 or with an earlier
    // layer makes the insert fail.
    const std::string base = std::to_string(IndexBase);
    const std::string geom = std::to_string(IndexBase + 1);
    gis.ExecSQL("INSERT INTO \"GFeatures\" VALUES ('" + Name + "', " + std::to_string(GeometryType) +
                ", 'GEOMETRY', NULL)");
    gis.ExecSQL("INSERT INTO \"FieldLookup\" VALUES (" + base + ", '" + Name + "', 'GDO_GID')");
    gis.ExecSQL("INSERT INTO \"FieldLookup\" VALUES (" + geom + ", '" + Name + "', 'GEOMETRY')");
    gis.ExecSQL("INSERT INTO \"AttributeProperties\" VALUES (" + base + ", 1, NULL, NULL, 4, 1, 0)");
    gis.ExecSQL("INSERT INTO \"GeometryProperties\" VALUES (" + geom + ", 1, " +
                std::to_string(GeometryType) + ", '" + kRelCSGUID + "', NULL)");
    // GDO_ATTRIBUTES becomes 786432 for a text layer (12 * 65536) and 65536 otherwise.
    const std::string kind = std::to_string((text ? 12 : 1) * 65536);
    // The Count pairs of inserts run inside one transaction and are committed once at the end.
    gis.StartTransaction();
    for (int gid = 1; gid <= Count; ++gid) {
        const std::string g = std::to_string(gid);
        // The point is at (gid, gid), so its envelope collapses to that point; for example, gid 3
        // gives MER 3, 3, 3, 3 and a single row with SDO_ESEQ 0, SDO_SEQ 0 and SDO_X1 = SDO_Y1 =
        // 3.
        gis.ExecSQL("INSERT INTO " + table + " (GDO_GID, MER_LLX, MER_LLY, MER_URX, MER_URY) VALUES (" + g +
                    ", " + g + ", " + g + ", " + g + ", " + g + ")");
        gis.ExecSQL("INSERT INTO " + rows +
                    " (SDO_GID, SDO_ESEQ, SDO_SEQ, SDO_ETYPE, GDO_ATTRIBUTES, SDO_ORIENTATION, SDO_X1, "
                    "SDO_Y1) VALUES (" +
                    g + ", 0, 0, 1, " + kind + ", 0, " + g + ", " + g + ")");
    }
    gis.Commit();
}

} // namespace qz::test
