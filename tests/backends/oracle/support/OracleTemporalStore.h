#pragma once
// A temporal product's store on the Oracle stand-in, as the temporal application leaves one
// for the object-model data server: the user ORVADA owns GeoMedia's metadata tables (the
// features table with its Orvada_Kennung column, so keys of the temporal tables come from
// ORVADA.SEQ_<table>_<column>), the identifier table ORVADA_KENNUNG, the configuration table
// Orvada_Tabelle, the temporal tables of the buildings (main, attribute and geometry rows with
// validity dates; the geometry an SDO_GEOMETRY with its area column), the edit view
// V_GEBAEUDE over the open versions, and the temporal product's two procedures kept in the
// file: the log procedure writes a GeoMedia log row under every view registered over the base
// table, and the edit context is read from the one row of OV_KONTEXT.
//
// The buildings (key GDO_GID of the view; ccw squares in EPSG:31256):
//   100: object 1, attribute row 10 "Rathaus", square 0..10, since 15.01.2024
//   101: object 2, attribute row 20 "Schule", square 20..30 x 0..10, since 01.03.2024
// The edit context: valid from 01.03.2024, file number "AZ-7", project 12.
#include "platform/dac/Param.h"
#include "platform/server/OracleConnection.h"
#include "tests/backends/oracle/support/OracleObjectMetadata.h"

#include <string>

namespace qz::test {

inline constexpr const char* kOvHost = "ora-orvada";
inline constexpr const char* kOvPassword = "ov/Pa55#";
inline constexpr const char* kOvCSGUID = "{A5E7D3C0-2222-4A2B-9C3D-31256BBBBBBB}";

inline std::string OvSquare(double x, double y, double side) {
    auto n = [](double v) {
        std::string s = std::to_string(v);
        s.erase(s.find_last_not_of('0') + 1);
        if (s.back() == '.') s.pop_back();
        return s;
    };
    return "MDSYS.SDO_GEOMETRY(2003, 31256, NULL, MDSYS.SDO_ELEM_INFO_ARRAY(1,1003,1), "
           "MDSYS.SDO_ORDINATE_ARRAY(" +
           n(x) + "," + n(y) + ", " + n(x + side) + "," + n(y) + ", " + n(x + side) + "," + n(y + side) +
           ", " + n(x) + "," + n(y + side) + ", " + n(x) + "," + n(y) + "))";
}

// The versions of the temporal tables (key, object, the value that changed, validity and file
// numbers, kind of version) and the log rows, as queries past the data server read them.
inline constexpr const char* kAttRows =
    "SELECT ID, GEBAEUDE, NAME, date(VON_DATUM), date(BIS_DATUM), VON_AZ, BIS_AZ, "
    "KENNUNG FROM GEBAEUDE_ATT ORDER BY ID";
inline constexpr const char* kGeomRows =
    "SELECT GDO_GID, GEBAEUDE, FLAECHE, date(VON_DATUM), date(BIS_DATUM), VON_AZ, "
    "BIS_AZ, KENNUNG FROM GEBAEUDE_GEOM ORDER BY GDO_GID";
inline constexpr const char* kLogRows =
    "SELECT m.TableName, m.KeyField1, l.Type, l.KeyValue1 FROM GMODIFICATIONLOG l JOIN GMODIFIEDTABLES m ON "
    "m.ModifiedTableID = l.ModifiedTableID ORDER BY l.ModificationNumber";

// The store in the schema of `ov` (a connection as the user ORVADA, not logging).
inline void BuildTemporalStore(server::OracleConnection& ov) {
    ov.StoreUser("ORVADA", kOvPassword);
    const char* const version =
        "VON_DATUM DATE, BIS_DATUM DATE, SYSVON_DATUM DATE, SYSBIS_DATUM DATE, "
        "VON_AZ VARCHAR2(40), BIS_AZ VARCHAR2(40), KENNUNG VARCHAR2(1), PROJEKT NUMBER(10)";
    CreateObjectMetadata(ov, ", Orvada_Kennung VARCHAR2(255)");
    const std::string ddl[] = {
        // The temporal product's tables.
        "CREATE TABLE ORVADA_KENNUNG (View_Schema VARCHAR2(128), View_Name VARCHAR2(128), Orvada_Kennung "
        "VARCHAR2(1000))",
        "CREATE TABLE Orvada_Tabelle (Name VARCHAR2(128), Name_Att VARCHAR2(128), Name_Eig VARCHAR2(128), "
        "Name_Eig_Typ VARCHAR2(128), Name_Geom VARCHAR2(260), Name_Adr VARCHAR2(128), Name_Adr_Typ "
        "VARCHAR2(128), Name_Str_Typ VARCHAR2(128))",
        "CREATE TABLE OV_KONTEXT (VON_DATUM DATE, GEOMVON_DATUM DATE, BIS_DATUM DATE, VON_AZ VARCHAR2(40), "
        "BIS_AZ VARCHAR2(40), PROJEKT VARCHAR2(10))",
        std::string("CREATE TABLE GEBAEUDE (ID NUMBER(10) PRIMARY KEY, ") + version +
            ", VORGAENGER VARCHAR2(20))",
        std::string("CREATE TABLE GEBAEUDE_ATT (ID NUMBER(10) PRIMARY KEY, GEBAEUDE NUMBER(10), NAME "
                    "VARCHAR2(100), ") +
            version + ")",
        std::string(
            "CREATE TABLE GEBAEUDE_GEOM (GDO_GID NUMBER(10) PRIMARY KEY, GEBAEUDE NUMBER(10), GEOMETRIE "
            "MDSYS.SDO_GEOMETRY, FLAECHE NUMBER, ") +
            version + ")",
        "CREATE SEQUENCE SEQ_GEBAEUDE_ID START WITH 1000",
        "CREATE SEQUENCE SEQ_GEBAEUDE_ATT_ID START WITH 1000",
        "CREATE SEQUENCE SEQ_GEBAEUDE_GEOM_GDO_GID START WITH 1000",
        // The edit view: the open versions.
        "CREATE VIEW V_GEBAEUDE AS SELECT g.GDO_GID AS GDO_GID, a.ID AS ID, a.GEBAEUDE AS GEBAEUDE, "
        "a.NAME AS NAME, g.GEOMETRIE AS GEOMETRIE, g.FLAECHE AS FLAECHE FROM ORVADA.GEBAEUDE_ATT a JOIN "
        "ORVADA.GEBAEUDE_GEOM g ON g.GEBAEUDE = a.GEBAEUDE WHERE a.BIS_DATUM = "
        "TO_DATE('9999-12-31','YYYY-MM-DD') "
        "AND g.BIS_DATUM = TO_DATE('9999-12-31','YYYY-MM-DD')",
    };
    for (const std::string& s : ddl) ov.ExecSQL(s);

    const std::string rows[] = {
        "INSERT INTO GFEATURES VALUES ('V_GEBAEUDE', 2, 'GEOMETRIE', 'Gebäude', NULL)",
        "INSERT INTO GFIELDLOOKUP VALUES (1, 'V_GEBAEUDE', 'GDO_GID')",
        "INSERT INTO GFIELDLOOKUP VALUES (2, 'V_GEBAEUDE', 'ID')",
        "INSERT INTO GFIELDLOOKUP VALUES (3, 'V_GEBAEUDE', 'NAME')",
        "INSERT INTO GFIELDLOOKUP VALUES (4, 'V_GEBAEUDE', 'GEOMETRIE')",
        "INSERT INTO ATTRIBUTEPROPERTIES VALUES (1, 1, 'Schlüssel', NULL, 4, 1, 0)",
        "INSERT INTO ATTRIBUTEPROPERTIES VALUES (2, 0, 'Attribut', NULL, 4, 1, 0)",
        "INSERT INTO ATTRIBUTEPROPERTIES VALUES (3, 0, 'Name', NULL, 10, 1, 0)",
        std::string("INSERT INTO GEOMETRYPROPERTIES VALUES (4, 1, 2, '") + kOvCSGUID + "', 'Grundriss')",
        "INSERT INTO GORACLEFIELDMAPPING VALUES ('ORVADA', 'GMODIFICATIONLOG', 'MODIFICATIONNUMBER', 4, "
        "'ORVADA', 'MODLOG_SEQ')",
        "INSERT INTO ORVADA_KENNUNG VALUES ('ORVADA', 'V_GEBAEUDE', "
        "'Orvada_EditView/ORVADA.GEBAEUDE//(12)///ORVADA.GEBAEUDE_GEOM.GEOMETRIE///''V''//')",
        "INSERT INTO Orvada_Tabelle (Name, Name_Att, Name_Geom) VALUES ('ORVADA.GEBAEUDE', "
        "'ORVADA.GEBAEUDE_ATT', 'ORVADA.GEBAEUDE_GEOM')",
        "INSERT INTO OV_KONTEXT VALUES (TO_DATE('2024-03-01','YYYY-MM-DD'), "
        "TO_DATE('2024-03-01','YYYY-MM-DD'), TO_DATE('9999-12-31','YYYY-MM-DD'), 'AZ-7', NULL, '12')",
        "INSERT INTO GEBAEUDE VALUES (1, TO_DATE('2024-01-15','YYYY-MM-DD'), "
        "TO_DATE('9999-12-31','YYYY-MM-DD'), TO_DATE('2024-01-15','YYYY-MM-DD'), "
        "TO_DATE('9999-12-31','YYYY-MM-DD'), 'AZ-1', "
        "NULL, "
        "'N', 12, NULL)",
        "INSERT INTO GEBAEUDE VALUES (2, TO_DATE('2024-03-01','YYYY-MM-DD'), "
        "TO_DATE('9999-12-31','YYYY-MM-DD'), TO_DATE('2024-03-01','YYYY-MM-DD'), "
        "TO_DATE('9999-12-31','YYYY-MM-DD'), 'AZ-2', "
        "NULL, "
        "'N', 12, NULL)",
        "INSERT INTO GEBAEUDE_ATT VALUES (10, 1, 'Rathaus', TO_DATE('2024-01-15','YYYY-MM-DD'), "
        "TO_DATE('9999-12-31','YYYY-MM-DD'), TO_DATE('2024-01-15','YYYY-MM-DD'), "
        "TO_DATE('9999-12-31','YYYY-MM-DD'), 'AZ-1', NULL, 'N', 12)",
        "INSERT INTO GEBAEUDE_ATT VALUES (20, 2, 'Schule', TO_DATE('2024-03-01','YYYY-MM-DD'), "
        "TO_DATE('9999-12-31','YYYY-MM-DD'), TO_DATE('2024-03-01','YYYY-MM-DD'), "
        "TO_DATE('9999-12-31','YYYY-MM-DD'), 'AZ-2', NULL, 'N', 12)",
        "INSERT INTO GEBAEUDE_GEOM VALUES (100, 1, " + OvSquare(0, 0, 10) +
            ", 100, TO_DATE('2024-01-15','YYYY-MM-DD'), TO_DATE('9999-12-31','YYYY-MM-DD'), "
            "TO_DATE('2024-01-15','YYYY-MM-DD'), TO_DATE('9999-12-31','YYYY-MM-DD'), 'AZ-1', NULL, 'N', 12)",
        "INSERT INTO GEBAEUDE_GEOM VALUES (101, 2, " + OvSquare(20, 0, 10) +
            ", 100, TO_DATE('2024-03-01','YYYY-MM-DD'), TO_DATE('9999-12-31','YYYY-MM-DD'), "
            "TO_DATE('2024-03-01','YYYY-MM-DD'), TO_DATE('9999-12-31','YYYY-MM-DD'), 'AZ-2', NULL, 'N', 12)",
    };
    for (const std::string& s : rows) ov.ExecSQL(s);
    AddGaussKruegerEast(ov, kOvCSGUID);
    for (const char* table : {"V_GEBAEUDE", "GEBAEUDE_GEOM"}) RegisterSdoColumn(ov, table, "GEOMETRIE");

    using dac::FieldKind;
    using dac::Param;
    const auto out = dac::ParamDirection::Output;
    // The log entry of a changed row: under every view whose identifier names the base table,
    // a modified-tables row (made on first use) and a log row.
    ov.StoreProcedure(
        "Orvada.Orvada_Insert_ModificationLog.Insert_ModificationLogUser",
        {Param("P_BASETABLE", FieldKind::String), Param("P_MODFIELD", FieldKind::String),
         Param("P_TYPE", FieldKind::String), Param("P_KEY", FieldKind::String)},
        {"INSERT INTO ORVADA.GMODIFIEDTABLES (ModifiedTableID, TableName, KeyField1) SELECT (SELECT "
         "coalesce(max(ModifiedTableID), 0) FROM ORVADA.GMODIFIEDTABLES) + row_number() OVER (ORDER BY "
         "k.View_Name), k.View_Name, :P_MODFIELD FROM ORVADA.ORVADA_KENNUNG k WHERE instr(k.Orvada_Kennung, "
         "'/' || :P_BASETABLE || '/') > 0 AND NOT EXISTS (SELECT 1 FROM ORVADA.GMODIFIEDTABLES m WHERE "
         "m.TableName = k.View_Name)",
         "INSERT INTO ORVADA.GMODIFICATIONLOG (ModificationNumber, Type, ModifiedTableID, SESSIONID, "
         "ModifiedDate, KeyValue1) SELECT (SELECT coalesce(max(ModificationNumber), 0) FROM "
         "ORVADA.GMODIFICATIONLOG) + row_number() OVER (ORDER BY m.ModifiedTableID), CAST(:P_TYPE AS "
         "INTEGER), "
         "m.ModifiedTableID, 0, datetime('now'), :P_KEY FROM ORVADA.ORVADA_KENNUNG k JOIN "
         "ORVADA.GMODIFIEDTABLES m ON m.TableName = k.View_Name WHERE instr(k.Orvada_Kennung, '/' || "
         ":P_BASETABLE || '/') > 0"});
    ov.StoreProcedure(
        "ORVADA_UTILITIES.GETMETADATA",
        {Param("P_SCHEMA", FieldKind::String, out), Param("P_VON_DATUM", FieldKind::Date, out),
         Param("P_VON_AZ", FieldKind::String, out), Param("P_BIS_DATUM", FieldKind::Date, out),
         Param("P_BIS_AZ", FieldKind::String, out), Param("P_PROJEKT", FieldKind::String, out),
         Param("P_GEOMVON_DATUM", FieldKind::Date, out)},
        {"SELECT 'ORVADA' AS P_SCHEMA, VON_DATUM AS P_VON_DATUM, VON_AZ AS P_VON_AZ, BIS_DATUM AS "
         "P_BIS_DATUM, BIS_AZ AS P_BIS_AZ, PROJEKT AS P_PROJEKT, GEOMVON_DATUM AS P_GEOMVON_DATUM "
         "FROM ORVADA.OV_KONTEXT"});
}

} // namespace qz::test
