#pragma once
// What the tests of the database's companion objects stand on: a database that records the
// store operations the objects ask of it, a recordset owner, a client-side recordset, and
// short forms of the COM calls.
#include "core/base/RecordSetOwner.h"
#include "core/database/GDatabaseQZ.h"
#include "core/database/GErrorsQZ.h"
#include "core/fields/GTableDefQZ.h"
#include "core/fields/GTableDefsQZ.h"
#include "platform/ole/objects/ErrorInfo.h"
#include "platform/ole/values/Bstr.h"
#include "platform/ole/values/Variant.h"
#include "platform/rtl/Exception.h"
#include "tests/support/VariantText.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace qz {

// Records every store operation as one line ("CreateField T.F", "PrepareTableDef T", ...).
class TRecordingDatabase final : public TGDatabaseQZ {
public:
    std::vector<std::string> calls;
    bool failCreateTable = false;
    bool failCreateField = false;
    bool primaryKeyOnPrepare = false;                  // PrepareTableDef adds an "ID" field and its key index
    std::map<std::string, std::string> geomFieldNames; // ModGeomFieldName's mapping
    // The arguments of the last NSQ_OpenRecordset, each as text; it answers nsqResult.
    std::vector<std::string> nsqArguments;
    ole::ComPtr<gdo::GRecordset> nsqResult;

    void CreateField(TGTableDefQZ& TableDef, TGFieldQZ& Field) override {
        calls.push_back("CreateField " + TableDef.Name() + "." + Field.Name());
        if (failCreateField) RaiseError(-1, "Spalte nicht angelegt", ClassName(), true);
    }
    void DropField(TGFieldQZ& Field) override { calls.push_back("DropField " + Field.Name()); }
    // Dropping the next table deletes this definition too, through GTableDefs (as a store
    // that drops what depends on a table).
    std::string alsoDeleteOnDrop;
    void DropTable(TGTableDefQZ& TableDef) override;
    void CreateTable() override {
        calls.push_back("CreateTable");
        if (failCreateTable) RaiseError(-1, "Tabelle nicht angelegt", ClassName(), true);
    }
    void PrepareTableDef(TGTableDefQZ& TableDef) override;
    int32_t GetTableRecordCount(const std::string& TableName) override {
        calls.push_back("GetTableRecordCount " + TableName);
        return 70000;
    }
    std::string ModGeomFieldName(const std::string& Name) override {
        const auto mapped = geomFieldNames.find(Name);
        return mapped == geomFieldNames.end() ? Name : mapped->second;
    }
    ole::ComPtr<gdo::GRecordset>
    NSQ_OpenRecordset(const std::string& TableName, const VARIANT& Filter, const VARIANT& GeometryFieldName,
                      const VARIANT& SpatialQueryOperator, const VARIANT& Distance,
                      const std::string& CriteriaTableName, const VARIANT& CriteriaFilter,
                      const VARIANT& CriteriaGeometryFieldName, const VARIANT& SpatialFilterOperator,
                      const VARIANT& SpatialFilterGeometry, const VARIANT& Type_,
                      const VARIANT& Options) override;
    const char* ClassName() const override { return "TRecordingDatabase"; }

    void SetPending(ole::ComPtr<TGTableDefQZ> TableDef) { FNewTableDef = std::move(TableDef); }
    void SetConnect(const std::string& Connect) { FConnect = Connect; }
    void SetSchemaUpdatable(bool Value) { FSchemaUpdatable = Value; }
    void SetModLogT(const std::string& Name) { FModLogT = Name; }
    // A table definition of this database, appended to its GTableDefs.
    ole::ComPtr<TGTableDefQZ> AddTableDef(const std::string& Name);
};

// A recordset as its companions see it.
class TFakeRecordSet final : public TRecordSetOwner {
public:
    ~TFakeRecordSet() { EndLifetime(); }

    bool closed = false;
    int reopened = 0;
    std::string sourceTable = "Parzellen";
    int32_t geometryType = 3;
    std::string geomFieldName = "Geometrie";

    void CheckNotClosed() override {
        if (closed) throw Exception(cRecordSetGeschlossen);
    }
    std::string SourceTable() override { return sourceTable; }
    int32_t GeometryType() override { return geometryType; }
    std::string GeomFieldName() override { return geomFieldName; }
    void Reopen() override { ++reopened; }
    int32_t Cache() const override { return cache_; }
    void SetCache(int32_t Value) override { cache_ = Value; }

private:
    int32_t cache_ = 0;
};

// A client's recordset with only a name, as a client appends one to GRecordsets.
ole::ComPtr<gdo::GRecordset> MakeClientRecordset(const std::string& Name);

// A column description as a back end hands it to the field constructor.
TFieldBasicAtt BasicAtt(const std::string& Name, int32_t FieldType, const std::string& Table = "Parzellen");

// The short forms the recordset tests compare with too.
using test::Describe;
using test::LastError;

inline ole::Variant Text(const std::string& s) {
    return ole::Variant::FromString(s);
}

// Names a parameterised test after its case's `name`.
struct CaseName {
    template <class P> std::string operator()(const ::testing::TestParamInfo<P>& c) const {
        return c.param.name;
    }
};

class DatabaseFixture : public ::testing::Test {
protected:
    ole::ComPtr<TRecordingDatabase> db = ole::MakeComObject<TRecordingDatabase>();
};

} // namespace qz
