#pragma once
// GeoMedia's metadata of an object-model Oracle store, as its own tools create it in the
// user's schema: the tables GAliasTable names, the modification log with its sequence, and
// the geometry registration the spatial index needs.
#include "platform/server/OracleConnection.h"

#include <string>

namespace qz::test {

// The metadata tables, empty, with their alias rows. ExtraFeatureColumns (", NAME TYPE", ...)
// go at the end of the features table, for products that keep their own marks there.
inline void CreateObjectMetadata(server::OracleConnection& store,
                                 const std::string& ExtraFeatureColumns = {}) {
    const std::string ddl[] = {
        "CREATE TABLE GALIASTABLE (TableType VARCHAR2(64), TableName VARCHAR2(255))",
        "CREATE TABLE GFEATURES (FeatureName VARCHAR2(255), GeometryType NUMBER(5), "
        "PrimaryGeometryFieldName VARCHAR2(255), FeatureDescription VARCHAR2(255)" +
            ExtraFeatureColumns + ")",
        "CREATE TABLE GFIELDLOOKUP (IndexID NUMBER(10) PRIMARY KEY, FeatureName VARCHAR2(255), FieldName "
        "VARCHAR2(255))",
        "CREATE TABLE ATTRIBUTEPROPERTIES (IndexID NUMBER(10) PRIMARY KEY, IsKeyField NUMBER(1), "
        "FieldDescription VARCHAR2(255), FieldFormat VARCHAR2(255), FieldType NUMBER(5), IsFieldDisplayable "
        "NUMBER(1), FieldPrecision NUMBER(5))",
        "CREATE TABLE GEOMETRYPROPERTIES (IndexID NUMBER(10) PRIMARY KEY, PrimaryGeometryFlag NUMBER(1), "
        "GeometryType NUMBER(5), GCoordSystemGUID VARCHAR2(64), FieldDescription VARCHAR2(255))",
        "CREATE TABLE GCOORDSYSTEM (CSGUID VARCHAR2(64) PRIMARY KEY, Name VARCHAR2(255), Description "
        "VARCHAR2(255))",
        "CREATE TABLE GMODIFICATIONLOG (ModificationNumber NUMBER(10) PRIMARY KEY, Type NUMBER(5), "
        "ModifiedTableID NUMBER(10), SESSIONID NUMBER(10), ModifiedDate DATE, KeyValue1 VARCHAR2(255), "
        "KeyValue2 VARCHAR2(255), KeyValue3 VARCHAR2(255), KeyValue4 VARCHAR2(255), KeyValue5 VARCHAR2(255), "
        "KeyValue6 VARCHAR2(255), KeyValue7 VARCHAR2(255), KeyValue8 VARCHAR2(255))",
        "CREATE TABLE GMODIFIEDTABLES (ModifiedTableID NUMBER(10) PRIMARY KEY, TableName VARCHAR2(255), "
        "KeyField1 VARCHAR2(255))",
        "CREATE TABLE GORACLEFIELDMAPPING (OWNER VARCHAR2(30), TABLE_NAME VARCHAR2(30), COLUMN_NAME "
        "VARCHAR2(30), DATA_TYPE NUMBER(5), SEQUENCE_OWNER VARCHAR2(30), SEQUENCE_NAME VARCHAR2(30))",
        "CREATE SEQUENCE MODLOG_SEQ START WITH 1",
    };
    for (const std::string& s : ddl) store.ExecSQL(s);
    const char* aliases[][2] = {{"INGRFeatures", "GFEATURES"},
                                {"INGRFieldLookup", "GFIELDLOOKUP"},
                                {"INGRAttributeProperties", "ATTRIBUTEPROPERTIES"},
                                {"INGRGeometryProperties", "GEOMETRYPROPERTIES"},
                                {"GCoordSystemTable", "GCOORDSYSTEM"},
                                {"GModifications", "GMODIFICATIONLOG"},
                                {"GModifiedTables", "GMODIFIEDTABLES"},
                                {"GOracleFieldMapping", "GORACLEFIELDMAPPING"}};
    for (const auto& a : aliases)
        store.ExecSQL(std::string("INSERT INTO GALIASTABLE VALUES ('") + a[0] + "', '" + a[1] + "')");
}

// The coordinate system of the stores' geometries (EPSG:31256) under CSGUID.
inline void AddGaussKruegerEast(server::OracleConnection& store, const std::string& CSGUID) {
    store.ExecSQL("INSERT INTO GCOORDSYSTEM VALUES ('" + CSGUID +
                  "', 'EPSG:31256 MGI / Austria GK East', 'Gauß-Krüger Ost')");
}

// Table.Column registered as a two-dimensional geometry column in EPSG:31256.
inline void RegisterSdoColumn(server::OracleConnection& store, const std::string& Table,
                              const std::string& Column) {
    store.ExecSQL("INSERT INTO USER_SDO_GEOM_METADATA (TABLE_NAME, COLUMN_NAME, DIMINFO, SRID) VALUES ('" +
                  Table + "', '" + Column +
                  "', MDSYS.SDO_DIM_ARRAY(MDSYS.SDO_DIM_ELEMENT('X', -1000000, 1000000, 0.0005), "
                  "MDSYS.SDO_DIM_ELEMENT('Y', -1000000, 1000000, 0.0005)), 31256)");
}

} // namespace qz::test
