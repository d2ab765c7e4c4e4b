-- The template of the temporary metadata database (QZGDO_DummyCS.mdb beside the data-server
-- library). scripts/make-dummycs-template.sh turns it into the file at build time.
--
-- The file is a SQLite database standing in for an Access (Jet) file; the declared types are
-- the ones the ADO stand-in reads back as Jet's (platform/ado/README.md): VARCHAR(n) text,
-- INTEGER long, SMALLINT short, DOUBLE double, BIT yes/no, and INTEGER PRIMARY KEY
-- AUTOINCREMENT an auto-number. Column names and order are GeoMedia's; the data server
-- writes the six tables through ADO and reads them back through the host's Access data
-- server, so nothing here may be renamed.

-- The coordinate systems: 119 columns in the order of the host's stored values
-- (host/CoordSystemColumns.cpp), spelled as the host spells them (CSGIUDTYPE,
-- HeigthStorageType). CSGUID is the key by which GeoMedia looks a system up.
CREATE TABLE GCoordSystem (
  CSGUID VARCHAR(39) NOT NULL PRIMARY KEY,
  CSGIUDTYPE INTEGER,
  Name VARCHAR(100),
  Description VARCHAR(255),
  BaseStorageType SMALLINT,
  Stor2CompMatrix1 DOUBLE,
  Stor2CompMatrix2 DOUBLE,
  Stor2CompMatrix3 DOUBLE,
  Stor2CompMatrix4 DOUBLE,
  Stor2CompMatrix5 DOUBLE,
  Stor2CompMatrix6 DOUBLE,
  Stor2CompMatrix7 DOUBLE,
  Stor2CompMatrix8 DOUBLE,
  Stor2CompMatrix9 DOUBLE,
  Stor2CompMatrix10 DOUBLE,
  Stor2CompMatrix11 DOUBLE,
  Stor2CompMatrix12 DOUBLE,
  Stor2CompMatrix13 DOUBLE,
  Stor2CompMatrix14 DOUBLE,
  Stor2CompMatrix15 DOUBLE,
  Stor2CompMatrix16 DOUBLE,
  HeigthStorageType SMALLINT,
  LonNormStorageOpt SMALLINT,
  GeodeticDatum SMALLINT,
  Ellipsoid SMALLINT,
  EquatorialRadius DOUBLE,
  InverseFlattening DOUBLE,
  ProjAlgorithm SMALLINT,
  AzimuthAngle DOUBLE,
  FalseX DOUBLE,
  FalseY DOUBLE,
  Hemisphere SMALLINT,
  LatOfOrigin DOUBLE,
  LatOfTrueScale DOUBLE,
  LonOfOrigin DOUBLE,
  RadOfStandCircle DOUBLE,
  ScaleReductFact DOUBLE,
  StandPar1 DOUBLE,
  StandPar2 DOUBLE,
  Zone SMALLINT,
  PathNumber SMALLINT,
  RowNumber SMALLINT,
  Satellite SMALLINT,
  XAzDefOpt SMALLINT,
  GeomHeightOfOrig DOUBLE,
  GeomHeightOfPoint1 DOUBLE,
  GeomHeightOfPoint2 DOUBLE,
  LatOfPoint1 DOUBLE,
  LatOfPoint2 DOUBLE,
  LonOfPoint1 DOUBLE,
  LonOfPoint2 DOUBLE,
  ArgumentOfPerigee DOUBLE,
  EarthRotPeriod DOUBLE,
  FourierExpansionDegree DOUBLE,
  NodesInSimpsonIntegration DOUBLE,
  OrbEarthRotPeriodRatio DOUBLE,
  OrbEcc DOUBLE,
  OrbInclination DOUBLE,
  OrbOff DOUBLE,
  OrbPeriod DOUBLE,
  OrbSemimajAxis DOUBLE,
  OblMercDefMode SMALLINT,
  LatOfMapCenter DOUBLE,
  OblLamConfConDefMode SMALLINT,
  RotNorthPoleLat DOUBLE,
  RotNorthPoleLon DOUBLE,
  GaussianLat DOUBLE,
  SpherModel DOUBLE,
  SpherRadius DOUBLE,
  LatOfBasisPointA DOUBLE,
  LatOfBasisPointB DOUBLE,
  LatOfBasisPointC DOUBLE,
  LonOfBasisPointA DOUBLE,
  LonOfBasisPointB DOUBLE,
  LonOfBasisPointC DOUBLE,
  ChamTriOriginDefMode SMALLINT,
  AngOrientationProjPlaneDefMode SMALLINT,
  AzOfUpwardTilt DOUBLE,
  FocalLength DOUBLE,
  HeightAboveEllipAtNadir DOUBLE,
  HeightOrigOfLocalHorizSys DOUBLE,
  LatOrigOfLocalHorizSys DOUBLE,
  LocationOfProjPlaneDefMode DOUBLE,
  LonOrigOfLocalHorizSys DOUBLE,
  PerspCenterGeocX DOUBLE,
  PerspCenterGeocY DOUBLE,
  PerspCenterGeocZ DOUBLE,
  PerspCenterHeight DOUBLE,
  PerspCenterLat DOUBLE,
  PerspCenterLon DOUBLE,
  PerspCenterXEast DOUBLE,
  PerspCenterYNorth DOUBLE,
  PerspCenterZUp DOUBLE,
  RefCoordSysDefMode SMALLINT,
  RotAboutXAxis DOUBLE,
  RotAboutYAxis DOUBLE,
  RotAboutZAxis DOUBLE,
  SwingAng DOUBLE,
  TiltAng DOUBLE,
  ExtendProjMatrix1 DOUBLE,
  ExtendProjMatrix2 DOUBLE,
  ExtendProjMatrix3 DOUBLE,
  ExtendProjMatrix4 DOUBLE,
  ExtendProjMatrix5 DOUBLE,
  ExtendProjMatrix6 DOUBLE,
  ExtendProjMatrix7 DOUBLE,
  ExtendProjMatrix8 DOUBLE,
  ExtendProjMatrix9 DOUBLE,
  ExtendProjMatrix10 DOUBLE,
  ExtendProjMatrix11 DOUBLE,
  ExtendProjMatrix12 DOUBLE,
  ExtendProjMatrix13 DOUBLE,
  ExtendProjMatrix14 DOUBLE,
  ExtendProjMatrix15 DOUBLE,
  ExtendProjMatrix16 DOUBLE,
  VerticalDatum SMALLINT,
  UndulationModel SMALLINT,
  AverageUndulation DOUBLE,
  NamedGeodeticDatum VARCHAR(100)
);

CREATE TABLE GAliasTable (
  TableType VARCHAR(255) NOT NULL,
  TableName VARCHAR(255) NOT NULL
);

-- The metadata tables of this file by GeoMedia's table types. The SQL Server and GeoPackage
-- data servers serve their whole metadata from here and add only the modification-log
-- tables of the store; the other data servers read only GCoordSystem of this file.
INSERT INTO GAliasTable (TableType, TableName) VALUES
  ('GCoordSystemTable', 'GCoordSystem'),
  ('INGRDictionaryProperties', 'GDictionaryProperties'),
  ('INGRFeatures', 'GFeatures'),
  ('INGRFieldLookup', 'FieldLookup'),
  ('INGRGeometryProperties', 'GeometryProperties'),
  ('INGRAttributeProperties', 'AttributeProperties');

CREATE TABLE GFeatures (
  FeatureName VARCHAR(255) NOT NULL,
  GeometryType INTEGER,
  PrimaryGeometryFieldName VARCHAR(255),
  FeatureDescription VARCHAR(255)
);

-- IndexID is the auto-number that the data server reads back after each insert and hands
-- on to GeometryProperties and AttributeProperties.
CREATE TABLE FieldLookup (
  IndexID INTEGER PRIMARY KEY AUTOINCREMENT,
  FeatureName VARCHAR(255),
  FieldName VARCHAR(255)
);

CREATE TABLE GeometryProperties (
  PrimaryGeometryFlag BIT,
  GeometryType INTEGER,
  GCoordSystemGUID VARCHAR(255),
  FieldDescription VARCHAR(255),
  IndexID INTEGER
);

CREATE TABLE AttributeProperties (
  IsKeyField BIT,
  FieldDescription VARCHAR(255),
  IndexID INTEGER,
  FieldFormat VARCHAR(255),
  FieldType INTEGER,
  IsFieldDisplayable BIT,
  FieldPrecision SMALLINT
);
