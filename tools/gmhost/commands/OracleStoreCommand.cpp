/*
 * Copies every feature class of a GeoPackage, read through its data server, into a new Oracle
 * store on a named server, then reads that store back and prints it. RunOracleStore parses the
 * words with ParseOracleStoreArguments, opens the file read-only, lists its classes with
 * FeatureClasses, and refuses a class name holding a dot or an existing store without --replace.
 * The new store is built on a StagedStore's staging server and takes the host's place only on
 * Commit. In the object model, CreateStore writes the settings tables and each class is defined
 * and filled through GDO by CreateClass and CopyRecords. With --relational, BuildRelational writes
 * tables, metadata rows and SDO geometry rows in SQL, drawing keys and metadata indexes from
 * counters shared by all classes. Finally another data server opens the store and PrintClass
 * prints each class.
 */
#include "tools/gmhost/commands/OracleStoreCommand.h"

#include <cctype>
#include <cstdio>
#include <map>

#include "backends/oracle/geometry/BlobWriterSDO.h"
#include "core/recordsets/BlobMBR.h"
#include "foundation/util/Variants_QZ.h"
#include "host/geometry/GeometryText.h"
#include "platform/gdo/GDatabase.h"
#include "platform/gdo/GRecordset.h"
#include "platform/gdo/GTableDef.h"
#include "platform/gdo/GdoTypes.h"
#include "platform/ole/activation/Activation.h"
#include "platform/ole/values/Bstr.h"
#include "platform/rtl/AnsiStrings.h"
#include "platform/server/OracleConnection.h"
#include "platform/server/ServerDirectory.h"
#include "tools/gmhost/commands/StagedStore.h"
#include "tools/gmhost/job/DataFileConnection.h"
#include "tools/gmhost/job/GdoReading.h"
#include "tools/gmhost/job/HostError.h"
#include "tools/gmhost/job/StopControl.h"
#include "tools/gmhost/registry/RegistryLocation.h"
#include "tools/gmhost/registry/ServersCommand.h"
#include "tools/gmhost/text/CsvText.h"
#include "tools/gmhost/text/NameText.h"

namespace qz::gmhost {

namespace {

// Returned when the words do not parse, apart from 1 for a run that failed.
constexpr int kWrongCommandLine = 2;
// The store's one account. The stand-in checks it as Oracle checks a login; it guards
// nothing but the sample's copy.
constexpr const char* kUser = "DEMO";
// The account's password: StoreUser writes it into the new store and OpenOracle puts it into the
// connect string, so the two must keep the same pair.
constexpr const char* kPassword = "demo";

// The name the store gives a new class: Oracle's upper case.
std::string StoreName(const std::string& name) {
    // Each byte goes through unsigned char, so a byte above 127 never reaches std::toupper as a
    // negative value; under the default C locale only ASCII letters change, so "Roads_2" becomes
    // "ROADS_2".
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

// Both geometry kinds are handled alike here: their subtype and coordinate system are copied, and
// PrintClass shows their values as geometry text.
bool IsGeometry(const FieldInfo& f) {
    return f.type == gdo::GdoType::SpatialGeometry || f.type == gdo::GdoType::GraphicGeometry;
}

// The ProgID to create for a registered data server entry: the DatabaseClass item of the listing
// whose key equals the entry exactly. An entry that is missing, or that has no DatabaseClass item,
// ends in the unregistered-server error.
std::string ClassOf(const std::string& entry) {
    for (const DataServerListing& server : ReadDataServers()) {
        if (server.key != entry) continue;
        for (const DataServerItem& item : server.items)
            if (item.name == "DatabaseClass") return item.value;
    }
    throw MainJobError(UnregisteredDataServerText(entry));
}

// Creates the data server named by the registry entry and opens the store on the host with the
// fixed account. A failure to create or to open throws MainJobError with the reason in it.
ole::ComPtr<gdo::GDatabase> OpenOracle(const std::string& entry, const std::string& host) {
    const std::string progId = ClassOf(entry);
    ole::ComPtr<gdo::GDatabase> db;
    ClearErrorInfo();
    HRESULT hr = ole::CreateObject(progId, db);
    if (FAILED(hr))
        throw MainJobError("the data server " + progId +
                           " cannot be created: " + CreateFailureText(progId, hr));
    const ole::Variant missing = ole::Variant::Missing();
    // user/password@host. ParseOracleStoreArguments refuses a host holding '@', '/' or '\', so the
    // host cannot shift where this string is split.
    const std::string connect = std::string(kUser) + "/" + kPassword + "@" + host;
    hr = db->raw_OpenDatabase(ole::Bstr(host).get(), missing, ole::Variant::FromBool(false), missing,
                              ole::Variant::FromString(connect));
    if (FAILED(hr))
        throw MainJobError("the store on '" + ShownName(host) +
                           "' is not opened: " + ShownName(GdoErrorText(hr)));
    return db;
}

// Every record of the table as a map from field name to its value as text. Every record is read
// into memory, so this suits only small metadata tables.
std::vector<std::map<std::string, std::string>> Rows(gdo::GDatabase& db, const std::string& table) {
    ole::ComPtr<gdo::GRecordset> rs = OpenRecordset(db, "SELECT * FROM " + SqlName(table));
    ole::ComPtr<gdo::GFields> gfields;
    CheckGdo(rs->get_GFields(gfields.out()), "GRecordset.GFields");
    const std::vector<FieldInfo> fields = ReadFields(*gfields);
    std::vector<std::map<std::string, std::string>> rows;
    ForEachRow(*rs, [&] {
        std::map<std::string, std::string> row;
        for (const FieldInfo& f : fields) row[f.name] = TextValue(FieldValue(*f.field));
        rows.push_back(std::move(row));
    });
    return rows;
}

// The feature classes of the GeoPackage, as its features metadata table lists them.
std::vector<std::string> FeatureClasses(gdo::GDatabase& db) {
    // The alias table maps each metadata role (TableType) to the table that plays it (TableName).
    BSTR b = nullptr;
    CheckGdo(db.get_GAliasTable(&b), "GAliasTable");
    const std::string aliasTable = ole::Utf8FromBstr(b);
    SysFreeString(b);
    std::string features;
    // If several rows carry the INGRFeatures type, the last one read wins. Rows without a
    // TableType column are skipped.
    for (const auto& row : Rows(db, aliasTable))
        if (row.count("TableType") && row.at("TableType") == "INGRFeatures") features = row.at("TableName");
    if (features.empty()) throw MainJobError("the data server names no feature metadata table");
    // Names come in the features table's order, and empty names are dropped. That order is the
    // order in which classes are copied and printed.
    std::vector<std::string> names;
    for (const auto& row : Rows(db, features))
        if (row.count("FeatureName") && !row.at("FeatureName").empty())
            names.push_back(row.at("FeatureName"));
    return names;
}

// True when the host's database list holds the Oracle database, compared case-insensitively.
// Databases throws for a host the directory does not know, and that counts as no store.
bool HasStore(const server::ServerDirectory& servers, const std::string& host) {
    try {
        for (const std::string& d : servers.Databases(host))
            if (rtl::AnsiSameText(d, server::kOracleDatabase)) return true;
    } catch (const std::exception&) {
        // No folder for the host yet.
    }
    return false;
}

// The stand-in's file on the server Host (a new, empty one) with its account and the
// settings the data server reads.
void CreateStore(const OracleStoreOptions& o, const std::string& host) {
    // Creates the database file on the host and connects to it under the store's account. The
    // account is then stored, so a later login with kUser and kPassword succeeds.
    const server::ServerDirectory servers;
    server::OracleConnection admin(servers.CreateDatabase(host, server::kOracleDatabase), kUser);
    admin.Connect();
    admin.SetLogging(false);
    admin.StoreUser(kUser, kPassword);
    // The relational model's metadata tables take the place of these.
    if (o.relational) return;
    // The object data server finds GPARAMETERS and GORACLEFIELDMAPPING through the GALIASTABLE
    // rows inserted below. The field mapping table starts empty.
    admin.ExecSQL("CREATE TABLE GALIASTABLE (TableType VARCHAR2(64), TableName VARCHAR2(255))");
    admin.ExecSQL("CREATE TABLE GPARAMETERS (GPARAMETER VARCHAR2(64), GVALUE VARCHAR2(255))");
    admin.ExecSQL(
        "CREATE TABLE GORACLEFIELDMAPPING (OWNER VARCHAR2(30), TABLE_NAME VARCHAR2(30), COLUMN_NAME "
        "VARCHAR2(30), DATA_TYPE NUMBER(5), SEQUENCE_OWNER VARCHAR2(30), SEQUENCE_NAME VARCHAR2(30))");
    admin.ExecSQL("INSERT INTO GALIASTABLE VALUES ('GParameters', 'GPARAMETERS')");
    admin.ExecSQL("INSERT INTO GALIASTABLE VALUES ('GOracleFieldMapping', 'GORACLEFIELDMAPPING')");
    // The SRID is stored as text in GPARAMETERS, bound as :v and not spliced into the SQL. Its
    // value is the one --srid gave, or OracleStoreOptions' default.
    dac::ParamList srid;
    srid.CreateParam("v").SetAsString(std::to_string(o.srid));
    admin.ExecSQL("INSERT INTO GPARAMETERS VALUES ('SRID', :v)", srid);
}

// The class's definition in the Oracle store: its fields as the GeoPackage describes them,
// the key as the primary index.
void CreateClass(gdo::GDatabase& source, gdo::GDatabase& target, const std::string& name) {
    // Looks up the source definition by the class's name; a class listed in the metadata but
    // without a definition stops the whole copy.
    ole::ComPtr<gdo::GTableDef> from = FindTableDef(source, name);
    if (!from) throw MainJobError("the feature class '" + ShownName(name) + "' has no table definition");
    const std::string key = KeyFieldName(*from);
    ole::ComPtr<gdo::GFields> fromFields;
    CheckGdo(from->get_GFields(fromFields.out()), "GTableDef.GFields");
    ole::ComPtr<gdo::GTableDef> def;
    // The definition is made under the class's own name, while CopyRecords later opens the table
    // under StoreName(name), its upper-cased form.
    CheckGdo(target.raw_CreateTableDef(ole::Variant::FromString(name), def.out()),
             "CreateTableDef " + ShownName(name));
    ole::ComPtr<gdo::GFields> fields;
    CheckGdo(def->get_GFields(fields.out()), "GTableDef.GFields");
    ole::ComPtr<gdo::GField> keyField;
    // Each source field is re-created with its name, type, size and attributes, in the source's
    // order. A Memo field becomes Text of width 255.
    for (const FieldInfo& f : ReadFields(*fromFields)) {
        // The Oracle data servers show no CLOB column: a text without a width becomes VARCHAR2(255).
        const bool memo = f.type == gdo::GdoType::Memo;
        ole::ComPtr<gdo::GField> field;
        CheckGdo(def->raw_CreateField(ole::Variant::FromString(f.name),
                                      ole::Variant::FromI4(memo ? gdo::GdoType::Text : f.type),
                                      ole::Variant::FromI4(memo ? 255 : f.size), field.out()),
                 "CreateField " + ShownName(f.name));
        CheckGdo(field->put_Attributes(f.attributes), "Attributes of " + ShownName(f.name));
        // A geometry field also carries its subtype and the source field's coordinate system GUID,
        // which is passed on unchanged.
        if (IsGeometry(f)) {
            ole::Variant guid;
            CheckGdo(f.field->get_CoordSystemGUID(&guid), "CoordSystemGUID of " + ShownName(f.name));
            CheckGdo(field->put_SubType(f.subType), "SubType of " + ShownName(f.name));
            CheckGdo(field->put_CoordSystemGUID(guid), "CoordSystemGUID of " + ShownName(f.name));
        }
        CheckGdo(fields->raw_Append(field.get()), "GFields.Append " + ShownName(f.name));
        // The key is matched by exact, case-sensitive name. If KeyFieldName gives nothing or no
        // field matches, no primary index is created.
        if (f.name == key) keyField = field;
    }
    // A primary index named "PK" over the one key field. It is appended to the definition before
    // the definition is appended to GTableDefs below, and that last append is what adds the table
    // to the store.
    if (keyField) {
        ole::ComPtr<gdo::GIndex> index;
        CheckGdo(def->raw_CreateIndex(ole::Variant::FromString("PK"), index.out()), "CreateIndex");
        CheckGdo(index->put_Primary(VARIANT_TRUE), "GIndex.Primary");
        ole::ComPtr<gdo::GFields> indexFields;
        CheckGdo(index->get_GFields(indexFields.out()), "GIndex.GFields");
        CheckGdo(indexFields->raw_Append(keyField.get()), "GIndex.GFields.Append");
        ole::ComPtr<gdo::GIndexes> indexes;
        CheckGdo(def->get_GIndexes(indexes.out()), "GTableDef.GIndexes");
        CheckGdo(indexes->raw_Append(index.get()), "GIndexes.Append");
    }
    ole::ComPtr<gdo::GTableDefs> defs;
    CheckGdo(target.get_GTableDefs(defs.out()), "GTableDefs");
    CheckGdo(defs->raw_Append(def.get()), "GTableDefs.Append " + ShownName(name));
}

// Every record of the class, the key left to the store's sequence. Returns the count.
long CopyRecords(gdo::GDatabase& source, gdo::GDatabase& target, const std::string& name) {
    // Source fields are read once and matched to target fields by name on each record. Any failed
    // call throws out of ForEachRow, leaving the staged store unfinished.
    ole::ComPtr<gdo::GRecordset> from = OpenRecordset(source, "SELECT * FROM " + SqlName(name));
    ole::ComPtr<gdo::GFields> fromFields;
    CheckGdo(from->get_GFields(fromFields.out()), "GRecordset.GFields");
    const std::vector<FieldInfo> columns = ReadFields(*fromFields);
    ole::ComPtr<gdo::GRecordset> to = OpenRecordset(target, "SELECT * FROM " + SqlName(StoreName(name)));
    ole::ComPtr<gdo::GFields> toFields;
    CheckGdo(to->get_GFields(toFields.out()), "GRecordset.GFields");
    long count = 0;
    ForEachRow(*from, [&] {
        CheckGdo(to->raw_AddNew(), "AddNew");
        for (const FieldInfo& f : columns) {
            // An auto-increment field gets no value here, so the store's sequence fills it.
            if (gdo::IsAutoIncrAttribute(f.attributes)) continue;
            ole::ComPtr<gdo::GField> field;
            CheckGdo(toFields->get_Item(ole::Variant::FromString(f.name), field.out()),
                     "field " + ShownName(f.name));
            CheckGdo(field->put_Value(FieldValue(*f.field)), "value of " + ShownName(f.name));
        }
        CheckGdo(to->raw_Update(), "Update of a record of " + ShownName(name));
        ++count;
    });
    return count;
}

// Prints the class's name, then each record numbered from 1 with one "name = value" line per
// field, then the count. Nulls print as "(null)" and geometry as text through GeometryText, using
// the field's subtype and its WRITEZ flag. Each record is built in one string, so it is written
// whole.
void PrintClass(gdo::GDatabase& db, const std::string& name) {
    ole::ComPtr<gdo::GRecordset> rs = OpenRecordset(db, "SELECT * FROM " + SqlName(name));
    ole::ComPtr<gdo::GFields> gfields;
    CheckGdo(rs->get_GFields(gfields.out()), "GRecordset.GFields");
    const std::vector<FieldInfo> fields = ReadFields(*gfields);
    host::GeometryText wkt;
    long record = 0;
    std::printf("\n%s\n", name.c_str());
    ForEachRow(*rs, [&] {
        std::string line = "Record " + std::to_string(++record) + "\n";
        for (const FieldInfo& f : fields) {
            const ole::Variant v = FieldValue(*f.field);
            std::string text = "(null)";
            if (v.vt != VT_NULL && IsGeometry(f)) {
                host::GeometryShape shape;
                shape.gdoType = f.subType;
                shape.z = FieldFlag(*f.field, "WRITEZ");
                text = wkt.Text(v, shape);
            } else if (v.vt != VT_NULL) {
                text = PlainValue(v, KindOfGdoType(f.type));
            }
            line += "  " + f.name + " = " + text + "\n";
        }
        std::fputs(line.c_str(), stdout);
    });
    std::printf("%ld record(s)\n", record);
}

// ---- The relational model.

// A name in double quotes, inner quotes doubled: the metadata tables and their columns keep
// their mixed case, and a class's name can never end the quoting.
std::string Quoted(const std::string& name) {
    // For example, a"b becomes "a""b".
    std::string q = "\"";
    for (const char c : name) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}

// Oracle's column type for a GDO type; empty for one the relational store does not keep.
std::string OracleType(const FieldInfo& f) {
    namespace T = gdo::GdoType;
    // Integral kinds map to NUMBER(10), fractional ones to NUMBER. Text keeps its width only
    // within 1..4000: a width of 50 gives VARCHAR2(50), a width of 0 or 5000 gives VARCHAR2(255).
    // Every other type, geometry included, gives an empty string, and CopyRelationalClass drops
    // such fields.
    switch (f.type) {
    case T::Boolean:
    case T::Byte:
    case T::Integer:
    case T::Long: return "NUMBER(10)";
    case T::Currency:
    case T::Single:
    case T::Double: return "NUMBER";
    case T::Date: return "DATE";
    case T::Text: return "VARCHAR2(" + std::to_string(f.size > 0 && f.size <= 4000 ? f.size : 255) + ")";
    case T::Memo: return "VARCHAR2(4000)";
    default: return {};
    }
}

// The _SDOGEOM table's columns: one row per element and sequence of a geometry, keyed by (SDO_GID,
// SDO_ESEQ, SDO_SEQ), with ten fixed columns followed by eight coordinate pairs, SDO_X1/SDO_Y1
// through SDO_X8/SDO_Y8.
std::string SdoGeomColumns() {
    std::string columns =
        "SDO_GID NUMBER(10) NOT NULL, SDO_ESEQ NUMBER(10) NOT NULL, SDO_SEQ NUMBER(10) NOT "
        "NULL, SDO_ETYPE NUMBER(5), GDO_ATTRIBUTES NUMBER(10), GDO_NORMAL1 NUMBER, GDO_NORMAL2 "
        "NUMBER, GDO_NORMAL3 NUMBER, GDO_RADIUS NUMBER, SDO_ORIENTATION NUMBER";
    for (int i = 1; i <= 8; ++i)
        columns += ", SDO_X" + std::to_string(i) + " NUMBER, SDO_Y" + std::to_string(i) + " NUMBER";
    return columns + ", PRIMARY KEY (SDO_GID, SDO_ESEQ, SDO_SEQ)";
}

// The metadata tables, their alias rows and the two sequences; the key sequence is created
// once the keys handed out are known.
void CreateRelationalMetadata(server::OracleConnection& store) {
    const char* ddl[] = {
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
        "VARCHAR2(255), \"KeyValue5\" VARCHAR2(255), \"KeyValue6\" VARCHAR2(255), \"KeyValue7\" "
        "VARCHAR2(255), \"KeyValue8\" VARCHAR2(255))",
        "CREATE TABLE \"ModifiedTables\" (\"ModifiedTableID\" NUMBER(10) PRIMARY KEY, \"TableName\" "
        "VARCHAR2(255), \"KeyField1\" VARCHAR2(255))",
        "CREATE SEQUENCE GDOO_MODLOGSEQUENCE START WITH 1",
        "CREATE TABLE MSGIS (SINDEXML NUMBER(10), SINDEXTX NUMBER(10), SINDEXTY NUMBER(10), SINDEXDT "
        "NUMBER(10), SINDEXFN VARCHAR2(30), SMERLLXFN VARCHAR2(30), SMERLLYFN VARCHAR2(30), SMERURXFN "
        "VARCHAR2(30), SMERURYFN VARCHAR2(30))",
        "INSERT INTO MSGIS VALUES (8, 16, 16, 4, 'TILE', 'MER_LLX', 'MER_LLY', 'MER_URX', 'MER_URY')",
    };
    // Statements run in list order on the one connection, so every table exists before the alias
    // rows below name it.
    for (const char* s : ddl) store.ExecSQL(s);
    // Each metadata role paired with the quoted table created above. Readers such as
    // FeatureClasses find the features table through the INGRFeatures row.
    const char* aliases[][2] = {{"INGRFeatures", "GFeatures"},
                                {"INGRFieldLookup", "FieldLookup"},
                                {"INGRAttributeProperties", "AttributeProperties"},
                                {"INGRGeometryProperties", "GeometryProperties"},
                                {"GCoordSystemTable", "GCoordSystem"},
                                {"GModifications", "ModificationLog"},
                                {"GModifiedTables", "ModifiedTables"}};
    for (const auto& a : aliases) {
        dac::ParamList p;
        p.CreateParam("t").SetAsString(a[0]);
        p.CreateParam("n").SetAsString(a[1]);
        store.ExecSQL("INSERT INTO \"GAliasTable\" VALUES (:t, :n)", p);
    }
}

// A record's bounding box. While any stays false no box was computed, and the four MER parameters
// get no value.
struct Extent {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool any = false;
};

// One feature class: its table, metadata rows and records, keys from NextGid on. Returns
// the number of records.
long CopyRelationalClass(gdo::GDatabase& source, server::OracleConnection& store, const std::string& name,
                         int32_t& NextGid, int32_t& NextIndex) {
    // The class's table is named in upper case, and every column it holds is named in upper case
    // too.
    const std::string table = StoreName(name);
    ole::ComPtr<gdo::GRecordset> from = OpenRecordset(source, "SELECT * FROM " + SqlName(name));
    ole::ComPtr<gdo::GFields> fromFields;
    CheckGdo(from->get_GFields(fromFields.out()), "GRecordset.GFields");
    std::vector<FieldInfo> columns;
    const FieldInfo* geometry = nullptr;
    std::vector<FieldInfo> all = ReadFields(*fromFields);
    // Only the first geometry field is kept. Other columns are kept unless they are
    // auto-increment, of a type OracleType cannot map, or named GDO_GID in any case, since the
    // table makes its own GDO_GID key. The geometry pointer points into all, which lives until the
    // function returns.
    for (const FieldInfo& f : all) {
        if (IsGeometry(f)) {
            if (!geometry) geometry = &f;
        } else if (!gdo::IsAutoIncrAttribute(f.attributes) && !OracleType(f).empty() &&
                   StoreName(f.name) != "GDO_GID") {
            columns.push_back(f);
        }
    }
    // Only graphic geometry is also stored as raw bytes in a GEOMETRY BLOB column; spatial
    // geometry goes only to the _SDOGEOM table through the writer.
    const bool text = geometry && geometry->type == gdo::GdoType::GraphicGeometry;
    // For a class roads with a 40-wide text field NAME this builds CREATE TABLE "ROADS" (GDO_GID
    // NUMBER(10) PRIMARY KEY, "NAME" VARCHAR2(40), MER_LLX NUMBER, MER_LLY NUMBER, MER_URX NUMBER,
    // MER_URY NUMBER).
    std::string ddl = "CREATE TABLE " + Quoted(table) + " (GDO_GID NUMBER(10) PRIMARY KEY";
    for (const FieldInfo& f : columns) ddl += ", " + Quoted(StoreName(f.name)) + " " + OracleType(f);
    if (text) ddl += ", GEOMETRY BLOB";
    ddl += ", MER_LLX NUMBER, MER_LLY NUMBER, MER_URX NUMBER, MER_URY NUMBER)";
    store.ExecSQL(ddl);
    if (geometry) store.ExecSQL("CREATE TABLE " + Quoted(table + "_SDOGEOM") + " (" + SdoGeomColumns() + ")");

    // Registers one field: a FieldLookup row under the next shared index, then either a
    // GeometryProperties row (when guid is given, marked primary) or an AttributeProperties row
    // with the key flag. Those tables key on IndexID, so the counter must run across all classes
    // and never restart.
    const auto metadata = [&](const std::string& field, int isKey, int32_t fieldType,
                              const std::string* guid) {
        const int32_t index = NextIndex++;
        dac::ParamList p;
        p.CreateParam("i").SetAsInteger(index);
        p.CreateParam("f").SetAsString(table);
        p.CreateParam("n").SetAsString(field);
        store.ExecSQL("INSERT INTO \"FieldLookup\" VALUES (:i, :f, :n)", p);
        dac::ParamList q;
        q.CreateParam("i").SetAsInteger(index);
        q.CreateParam("t").SetAsInteger(fieldType);
        if (guid) {
            q.CreateParam("g").SetAsString(*guid);
            store.ExecSQL("INSERT INTO \"GeometryProperties\" VALUES (:i, 1, :t, :g, NULL)", q);
        } else {
            q.CreateParam("k").SetAsInteger(isKey);
            store.ExecSQL("INSERT INTO \"AttributeProperties\" VALUES (:i, :k, NULL, NULL, :t, 1, 0)", q);
        }
    };
    {
        dac::ParamList p;
        p.CreateParam("n").SetAsString(table);
        p.CreateParam("t").SetAsInteger(geometry ? geometry->subType : 0);
        p.CreateParam("g").SetAsString(geometry ? StoreName(geometry->name) : std::string());
        store.ExecSQL("INSERT INTO \"GFeatures\" VALUES (:n, :t, :g, NULL)", p);
        // Reuses the GFeatures parameters, of which this statement binds only :n.
        store.ExecSQL("INSERT INTO \"ColumnMetadata\" VALUES (:n, 'GDO_GID', 4, 17)", p);
    }
    // GDO_GID is registered first, as the key of type Long, so its index comes before those of the
    // class's other fields.
    metadata("GDO_GID", 1, gdo::GdoType::Long, nullptr);
    for (const FieldInfo& f : columns) metadata(StoreName(f.name), 0, f.type, nullptr);
    if (geometry) {
        ole::Variant guid;
        CheckGdo(geometry->field->get_CoordSystemGUID(&guid), "CoordSystemGUID of " + geometry->name);
        // A GUID that is not a string is stored as empty text.
        const std::string csGuid = guid.vt == VT_BSTR ? ole::Utf8FromBstr(guid.bstrVal) : std::string();
        metadata(StoreName(geometry->name), 0, geometry->subType, &csGuid);
    }

    // For the roads example: INSERT INTO "ROADS" (GDO_GID, "NAME", MER_LLX, MER_LLY, MER_URX,
    // MER_URY) VALUES (:gid, :c0, :x0, :y0, :x1, :y1). The cN names follow the order of columns,
    // and the binding loop below relies on it.
    std::string insert = "INSERT INTO " + Quoted(table) + " (GDO_GID";
    std::string values = "VALUES (:gid";
    for (std::size_t i = 0; i < columns.size(); ++i) {
        insert += ", " + Quoted(StoreName(columns[i].name));
        values += ", :c" + std::to_string(i);
    }
    if (text) {
        insert += ", GEOMETRY";
        values += ", :blob";
    }
    insert += ", MER_LLX, MER_LLY, MER_URX, MER_URY) ";
    values += ", :x0, :y0, :x1, :y1)";
    // Writes each record's geometry into the layer's _SDOGEOM table under the record's GDO_GID.
    TBlobWriterSDO writer;
    writer.SetSession(&store);
    writer.SetLayer(table);
    long count = 0;
    // The records of one class are inserted in one transaction, committed after the last row; any
    // exception rolls it back and is rethrown. The CREATE TABLE statements and metadata rows above
    // run before it starts.
    store.StartTransaction();
    try {
        ForEachRow(*from, [&] {
            // Keys continue across classes: if the first class has 3 records it gets 1..3, and the
            // next class starts at 4.
            const int32_t gid = NextGid++;
            dac::ParamList p;
            p.CreateParam("gid").SetAsInteger(gid);
            for (std::size_t i = 0; i < columns.size(); ++i)
                p.CreateParam("c" + std::to_string(i)).SetValue(FieldValue(*columns[i].field));
            ole::Variant shape;
            Extent box;
            if (geometry) {
                shape = FieldValue(*geometry->field);
                if (shape.vt != VT_NULL && shape.vt != VT_EMPTY) {
                    // BerechneBlobMBR's result decides whether a box was found.
                    box.any = BerechneBlobMBR(shape, box.x0, box.y0, box.x1, box.y1);
                }
            }
            if (text) {
                dac::Param& blob = p.CreateParam("blob");
                // A null or empty shape leaves :blob without a value.
                if (shape.vt != VT_NULL && shape.vt != VT_EMPTY)
                    blob.SetAsBytes(VarByteArrayAlsString(shape));
            }
            const double mer[] = {box.x0, box.y0, box.x1, box.y1};
            const char* merNames[] = {"x0", "y0", "x1", "y1"};
            // All four parameters are always created because the statement names them; they get
            // values only when a box was found.
            for (int k = 0; k < 4; ++k) {
                dac::Param& m = p.CreateParam(merNames[k]);
                if (box.any) m.SetAsFloat(mer[k]);
            }
            store.ExecSQL(insert + values, p);
            // Only a shape with a value gets SDO rows, written after its record is inserted.
            if (geometry && shape.vt != VT_NULL && shape.vt != VT_EMPTY) writer.Write(shape, gid);
            ++count;
        });
        store.Commit();
    } catch (...) {
        store.Rollback();
        throw;
    }
    return count;
}

// The relational store of the GeoPackage's classes, built on the server BuildOn.
void BuildRelational(const OracleStoreOptions& o, gdo::GDatabase& source,
                     const std::vector<std::string>& classes, const std::string& buildOn) {
    // With relational set, CreateStore stops after the account, so only the relational metadata is
    // written.
    CreateStore(o, buildOn);
    const server::ServerDirectory servers;
    {
        // The connection lives only within this block, which ends before the caller commits the
        // staged store.
        server::OracleConnection store(servers.DatabaseFile(buildOn, server::kOracleDatabase), kUser);
        store.Connect();
        store.SetLogging(false);
        CreateRelationalMetadata(store);
        int32_t nextGid = 1, nextIndex = 1;
        for (const std::string& name : classes) {
            const long count = CopyRelationalClass(source, store, name, nextGid, nextIndex);
            std::printf("copied %s: %ld record(s)\n", name.c_str(), count);
        }
        // The sequence starts at the first unused key: for two classes of 3 and 5 records, at 9.
        store.ExecSQL("CREATE SEQUENCE GEOMEDIA_SEQ START WITH " + std::to_string(nextGid));
    }
}

// The relational store on the host, printed as the relational data server reads it.
void PrintRelational(const OracleStoreOptions& o, const std::vector<std::string>& classes) {
    // Opens the committed store through the relational data server, lists every table definition
    // it serves, then prints each class under its upper-cased name.
    ole::ComPtr<gdo::GDatabase> db = OpenOracle("QZ Oracle Relational", o.host);
    ole::ComPtr<gdo::GTableDefs> defs;
    CheckGdo(db->get_GTableDefs(defs.out()), "GTableDefs");
    LONG count = 0;
    CheckGdo(defs->get_Count(&count), "GTableDefs.Count");
    std::printf("\nRelational store on %s (user %s), as the relational data server lists it:\n",
                o.host.c_str(), kUser);
    for (LONG i = 0; i < count; ++i) {
        ole::ComPtr<gdo::GTableDef> def;
        CheckGdo(defs->get_Item(ole::Variant::FromI4(i), def.out()), "GTableDefs.Item");
        BSTR b = nullptr;
        CheckGdo(def->get_Name(&b), "GTableDef.Name");
        std::printf("  %s\n", ole::Utf8FromBstr(b).c_str());
        SysFreeString(b);
    }
    for (const std::string& name : classes) PrintClass(*db, StoreName(name));
}

} // namespace

// Options may come before, between or after the two positional words; a repeated --srid keeps the
// last value. On failure why says what was wrong and no options are returned.
std::optional<OracleStoreOptions> ParseOracleStoreArguments(const std::vector<std::string>& args,
                                                            std::string& why) {
    OracleStoreOptions o;
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--replace") {
            o.replace = true;
        } else if (args[i] == "--relational") {
            o.relational = true;
        } else if (args[i] == "--srid") {
            if (i + 1 >= args.size()) {
                why = "--srid needs a number";
                return std::nullopt;
            }
            const std::string& n = args[++i];
            // One to nine digits only, so std::stoi cannot overflow: 999999999 is below INT_MAX.
            if (n.empty() || n.size() > 9 || n.find_first_not_of("0123456789") != std::string::npos) {
                why = "--srid needs a number, not '" + ShownName(n) + "'";
                return std::nullopt;
            }
            o.srid = std::stoi(n);
        } else if (args[i].starts_with("--")) {
            why = "unknown option '" + ShownName(args[i]) + "'";
            return std::nullopt;
        } else {
            positional.push_back(args[i]);
        }
    }
    if (positional.size() != 2) {
        why = "oracle-store takes a GeoPackage and a host";
        return std::nullopt;
    }
    o.file = positional[0];
    o.host = positional[1];
    // A name such as db@x or a/b is refused, since it would break the user/password@host connect
    // string.
    if (o.host.empty() || o.host.find_first_of("@/\\") != std::string::npos) {
        why = "the host '" + ShownName(o.host) + "' is no server name";
        return std::nullopt;
    }
    return o;
}

int RunOracleStore(const std::vector<std::string>& args) {
    std::string why;
    const std::optional<OracleStoreOptions> parsed = ParseOracleStoreArguments(args, why);
    if (!parsed) {
        PrintError(why);
        std::fprintf(stderr,
                     "usage: gmhost oracle-store FILE.gpkg HOST [--srid N] [--relational] [--replace]\n");
        return kWrongCommandLine;
    }
    const OracleStoreOptions& o = *parsed;
    // Set while the new store is built aside: a failure then has left the host's store alone.
    bool building = false;
    try {
        // Opened read-only, so copying changes nothing in the GeoPackage.
        ole::ComPtr<gdo::GDatabase> source = OpenDataFile(o.file, true);
        const std::vector<std::string> classes = FeatureClasses(*source);
        // An Oracle store reads the part of a table's name before a dot as its owner: such a
        // class would land in another table than its own. Refused before the store is touched.
        for (const std::string& name : classes)
            if (name.find('.') != std::string::npos)
                throw MainJobError("the feature class '" + ShownName(name) +
                                   "' cannot be copied: an Oracle store reads the part of a name before a "
                                   "'.' as the table's owner");
        const server::ServerDirectory servers;
        if (!o.replace && HasStore(servers, o.host))
            throw MainJobError("the host '" + ShownName(o.host) +
                               "' has a store already (--replace replaces it)");
        {
            // The new store is built on a server of its own and takes the old one's place
            // only when it is whole.
            StagedStore staged(servers, o.host, server::kOracleDatabase);
            building = true;
            if (o.relational) {
                BuildRelational(o, *source, classes, staged.StagingServer());
            } else {
                CreateStore(o, staged.StagingServer());
                ole::ComPtr<gdo::GDatabase> target = OpenOracle("QZ Oracle Object", staged.StagingServer());
                for (const std::string& name : classes) {
                    CreateClass(*source, *target, name);
                    const long count = CopyRecords(*source, *target, name);
                    std::printf("copied %s: %ld record(s)\n", name.c_str(), count);
                }
                CheckGdo(target->raw_Close(), "Close of the new store");
            }
            // Cleared before Commit, so a failing Commit does not print the "nothing was changed"
            // line.
            building = false;
            staged.Commit();
        }
        if (o.relational) {
            PrintRelational(o, classes);
            return 0;
        }
        // Reads the committed object-model store back through the MDSYS data server, not through
        // the object data server that built it, then lists its tables and prints each class.
        ole::ComPtr<gdo::GDatabase> store = OpenOracle("QZ Oracle MDSYS", o.host);
        ole::ComPtr<gdo::GTableDefs> defs;
        CheckGdo(store->get_GTableDefs(defs.out()), "GTableDefs");
        LONG count = 0;
        CheckGdo(defs->get_Count(&count), "GTableDefs.Count");
        std::printf("\nStore on %s (user %s), as the MDSYS data server lists it:\n", o.host.c_str(), kUser);
        for (LONG i = 0; i < count; ++i) {
            ole::ComPtr<gdo::GTableDef> def;
            CheckGdo(defs->get_Item(ole::Variant::FromI4(i), def.out()), "GTableDefs.Item");
            BSTR b = nullptr;
            CheckGdo(def->get_Name(&b), "GTableDef.Name");
            std::printf("  %s\n", ole::Utf8FromBstr(b).c_str());
            SysFreeString(b);
        }
        for (const std::string& name : classes) PrintClass(*store, StoreName(name));
        return 0;
    } catch (const std::exception& e) {
        // Flushes the copy lines already printed, so they appear before the error text.
        std::fflush(stdout);
        if (!dynamic_cast<const Stopped*>(&e)) PrintError(e.what()); // the host says why it stopped
        if (building)
            PrintError("nothing was changed: the store on '" + ShownName(o.host) + "' is as it was");
        return 1;
    }
}

} // namespace qz::gmhost
