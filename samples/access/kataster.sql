-- A small Access warehouse: boundary points of a cadastral map with their metadata, as the
-- Access data server ("QZ Access") reads it. The file it becomes is a SQLite database that
-- stands in for a Jet file; the declared types are those the ADO stand-in reads back as
-- Jet's (platform/ado/README.md). samples/access/make-warehouse.sh writes it at build time.
--
-- The geometry blobs are GeoMedia point geometries: the point geometry GUID
-- {0FD2FFC0-8CBC-11CF-ABDE-08003601B769} in its stored byte order, then X, Y and Z as
-- little-endian doubles. A test compares them with the blob builders' own output.

CREATE TABLE GAliasTable (TableType VARCHAR(255) NOT NULL, TableName VARCHAR(255) NOT NULL);
INSERT INTO GAliasTable VALUES
  ('INGRFeatures', 'GFeatures'),
  ('INGRFieldLookup', 'FieldLookup'),
  ('INGRAttributeProperties', 'AttributeProperties'),
  ('INGRGeometryProperties', 'GeometryProperties'),
  ('GCoordSystemTable', 'GCoordSystem'),
  ('GModifications', 'ModificationLog'),
  ('GModifiedTables', 'ModifiedTables');

CREATE TABLE GFeatures (FeatureName VARCHAR(255) NOT NULL, GeometryType INTEGER,
  PrimaryGeometryFieldName VARCHAR(255), FeatureDescription VARCHAR(255));
INSERT INTO GFeatures VALUES ('Grenzpunkte', 10, 'Geometry', 'Grenzpunkte der Katastralgemeinde');

CREATE TABLE FieldLookup (IndexID INTEGER PRIMARY KEY AUTOINCREMENT, FeatureName VARCHAR(255),
  FieldName VARCHAR(255));
INSERT INTO FieldLookup VALUES (1, 'Grenzpunkte', 'ID'), (2, 'Grenzpunkte', 'Geometry');

CREATE TABLE AttributeProperties (IsKeyField BIT, FieldDescription VARCHAR(255), IndexID INTEGER,
  FieldFormat VARCHAR(255), FieldType INTEGER, IsFieldDisplayable BIT, FieldPrecision SMALLINT);
INSERT INTO AttributeProperties VALUES (-1, 'Primary Key', 1, NULL, 4, -1, 0);

CREATE TABLE GeometryProperties (PrimaryGeometryFlag BIT, GeometryType INTEGER,
  GCoordSystemGUID VARCHAR(255), FieldDescription VARCHAR(255), IndexID INTEGER);
INSERT INTO GeometryProperties VALUES (-1, 10, '{8A1F7F5E-3B2C-4E1D-9F00-31256A000001}', 'Punkt', 2);

CREATE TABLE GCoordSystem (CSGUID VARCHAR(39) NOT NULL PRIMARY KEY, CSGIUDTYPE INTEGER,
  Name VARCHAR(100), Description VARCHAR(255));
INSERT INTO GCoordSystem VALUES ('{8A1F7F5E-3B2C-4E1D-9F00-31256A000001}', 1, 'MGI / Austria GK East',
  'Gauss-Krueger M34');

CREATE TABLE ModificationLog (ModificationNumber INTEGER PRIMARY KEY AUTOINCREMENT, Type INTEGER,
  ModifiedTableID INTEGER, KeyValue1 VARCHAR(255), SESSIONID INTEGER, ModifiedDate DATETIME);
CREATE TABLE ModifiedTables (ModifiedTableID INTEGER PRIMARY KEY AUTOINCREMENT, TableName VARCHAR(255),
  KeyField1 VARCHAR(255));

CREATE TABLE Grenzpunkte (ID INTEGER PRIMARY KEY AUTOINCREMENT, Nummer VARCHAR(20), Hoehe DECIMAL(10,3),
  Geometry LONGBINARY);
INSERT INTO Grenzpunkte VALUES
  (1, '1203', 182.5, X'C0FFD20FBC8CCF11ABDE08003601B7690000000040BFCD400000000089BD14410000000000D06640'),
  (2, '1204', 183.25, X'C0FFD20FBC8CCF11ABDE08003601B7690000000000C5CD4000000000BBBD14410000000000E86640'),
  (3, '1205', 181.0, X'C0FFD20FBC8CCF11ABDE08003601B7690000000010CECD400000000064BD14410000000000A06640');
