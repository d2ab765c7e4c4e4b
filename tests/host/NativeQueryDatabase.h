/*
 * Wraps a fake database from MakeFakeDatabase(true) and passes every GDatabase member straight to
 * it, with GetExtension as the one exception. Asking that extension for "NativeSpatialQuery"
 * builds a new TNativeQuery on each request, sharing the same inner database, so native queries
 * read the same fake tables as the wrapper. The log is one vector for the whole process, not one
 * per database. RegisterNativeQueryDatabase empties it, so a test registers first, runs its
 * queries and then reads the log. Only the table name reaches the inner OpenRecordset; the other
 * native arguments appear only in the log.
 */
#pragma once
// A data server for tests of the spatial-query pipe and the query page: the fake data
// server's database (its tables and metadata by location, see FakeStore.h) that also answers
// GetExtension("NativeSpatialQuery"). Each native query is written to a log, its twelve
// arguments as text, and answered with the rows of its first table (or refused when the
// operator text begins with "refuse").
#include "host/common/ComOut.h"
#include "platform/gdo/GDatabase.h"
#include "platform/gdo/NativeSpatialQuery.h"
#include "platform/ole/activation/Activation.h"
#include "platform/ole/objects/ComObject.h"
#include "tests/support/InProcessClass.h"
#include "tests/support/fakegdo/FakeDatabase.h"

#include <memory>
#include <string>
#include <vector>

namespace qz::test {

// RegisterNativeQueryDatabase makes the class creatable under this ProgID and CLSID.
inline constexpr const char* kNativeQueryProgID = "QZTest.NativeQuery";
inline constexpr CLSID CLSID_NativeQueryDatabase = MakeGuid("{5A2E7C41-9D36-4B18-8F0A-3C6E1B7D2F95}");

// The native queries asked of every such database of this process, oldest first.
inline std::vector<std::string>& NativeQueryLog() {
    // A function-local static is built on first use and lives for the whole process, so entries
    // pile up across tests until RegisterNativeQueryDatabase clears them.
    static std::vector<std::string> log;
    return log;
}

// An argument as the log shows it: a text in quotes, "missing", "empty", or the value.
inline std::string ArgumentText(const VARIANT& v) {
    // An omitted optional argument arrives as VT_ERROR with DISP_E_PARAMNOTFOUND, so it is checked
    // first; any other VT_ERROR code falls through to the last line.
    if (v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND) return "missing";
    if (v.vt == VT_EMPTY) return "empty";
    // Quoting keeps an empty text, shown as '', apart from an empty variant, shown as empty.
    if (v.vt == VT_BSTR) return "'" + ole::Utf8FromBstr(v.bstrVal) + "'";
    // Only the kind of object is logged, so a geometry's contents never appear in a log line.
    if (v.vt == VT_DISPATCH) return "object";
    // Any other type is shown with its vt number first; for example a VT_I4 comes out as "3:"
    // followed by its VariantText.
    return std::to_string(v.vt) + ":" + host::VariantText(v);
}

// Answers the native query interface from the database it is given, which GetExtension sets to the
// wrapper's inner database.
class TNativeQuery final : public ole::ComObject<TNativeQuery, gdo::NativeSpatialQuery> {
public:
    explicit TNativeQuery(ole::ComPtr<gdo::GDatabase> db) : db_(std::move(db)) {}
    HRESULT raw_OpenRecordset(BSTR tableName, VARIANT filter, VARIANT geometryFieldName, VARIANT op,
                              VARIANT distance, BSTR criteriaTableName, VARIANT criteriaFilter,
                              VARIANT criteriaGeometryFieldName, VARIANT spatialFilterOperator,
                              VARIANT spatialFilterGeometry, VARIANT type, VARIANT options,
                              gdo::GRecordset** recordset) override {
        // The query is logged before the refusal check, so a refused query still leaves its line.
        const std::string table = ole::Utf8FromBstr(tableName);
        // The two table names are BSTRs and are written without quotes, unlike the VARIANT
        // arguments; the twelve parts are joined by " | ".
        NativeQueryLog().push_back(
            table + " | " + ArgumentText(filter) + " | " + ArgumentText(geometryFieldName) + " | " +
            ArgumentText(op) + " | " + ArgumentText(distance) + " | " + ole::Utf8FromBstr(criteriaTableName) +
            " | " + ArgumentText(criteriaFilter) + " | " + ArgumentText(criteriaGeometryFieldName) + " | " +
            ArgumentText(spatialFilterOperator) + " | " + ArgumentText(spatialFilterGeometry) + " | " +
            ArgumentText(type) + " | " + ArgumentText(options));
        // Only a text operator can refuse, and the test is a prefix match, so "refuseAll" refuses
        // too; the error text is set first so the caller's error carries it.
        if (op.vt == VT_BSTR && ole::Utf8FromBstr(op.bstrVal).starts_with("refuse")) {
            ole::SetErrorText("Unknown operator refuse", "TestNativeQuery");
            return E_FAIL;
        }
        // All five optional arguments are passed as missing, so every filter is ignored and the
        // recordset holds the whole of tableName.
        const ole::Variant missing = ole::Variant::Missing();
        return db_->raw_OpenRecordset(tableName, missing, missing, missing, missing, missing, recordset);
    }

private:
    ole::ComPtr<gdo::GDatabase> db_;
};

class TNativeQueryDatabase final : public ole::ComObject<TNativeQueryDatabase, gdo::GDatabase> {
public:
    TNativeQueryDatabase() : inner_(MakeFakeDatabase(true).As<gdo::GDatabase>()) {}

    // This member and every one below it except GetExtension forward to inner_ unchanged, results
    // included.
    HRESULT get_CollatingOrder(LONG* v) override { return inner_->get_CollatingOrder(v); }
    HRESULT get_Connect(BSTR* v) override { return inner_->get_Connect(v); }
    HRESULT get_GAliasTable(BSTR* v) override { return inner_->get_GAliasTable(v); }
    HRESULT get_GErrors(gdo::GErrors** v) override { return inner_->get_GErrors(v); }
    HRESULT get_GRecordsets(gdo::GRecordsets** v) override { return inner_->get_GRecordsets(v); }
    HRESULT get_GTableDefs(gdo::GTableDefs** v) override { return inner_->get_GTableDefs(v); }
    HRESULT get_Name(BSTR* v) override { return inner_->get_Name(v); }
    HRESULT get_SchemaUpdatable(VARIANT_BOOL* v) override { return inner_->get_SchemaUpdatable(v); }
    HRESULT get_SQLConformance(LONG* v) override { return inner_->get_SQLConformance(v); }
    HRESULT get_Transactions(VARIANT_BOOL* v) override { return inner_->get_Transactions(v); }
    HRESULT get_Updatable(VARIANT_BOOL* v) override { return inner_->get_Updatable(v); }
    HRESULT get_Version(BSTR* v) override { return inner_->get_Version(v); }
    HRESULT raw_BeginTrans() override { return inner_->raw_BeginTrans(); }
    HRESULT raw_ClearModificationLog(VARIANT e) override { return inner_->raw_ClearModificationLog(e); }
    HRESULT raw_Close() override { return inner_->raw_Close(); }
    HRESULT raw_CommitTrans(VARIANT o) override { return inner_->raw_CommitTrans(o); }
    HRESULT raw_CreateDatabase(BSTR n, BSTR l, VARIANT o) override {
        return inner_->raw_CreateDatabase(n, l, o);
    }
    HRESULT raw_CreateTableDef(VARIANT n, gdo::GTableDef** t) override {
        return inner_->raw_CreateTableDef(n, t);
    }
    HRESULT raw_GetExtension(BSTR name, IDispatch** value) override {
        // The out pointer is cleared before any branch, so a failing inner call never leaves an
        // old value behind.
        if (!value) return E_POINTER;
        *value = nullptr;
        // Extension names other than "NativeSpatialQuery" go to the inner database.
        if (ole::Utf8FromBstr(name) != "NativeSpatialQuery") return inner_->raw_GetExtension(name, value);
        // Each request gets a fresh query object that shares inner_, not a cached one.
        auto nsq = ole::MakeComObject<TNativeQuery>(inner_);
        *value = static_cast<gdo::NativeSpatialQuery*>(nsq.get());
        (*value)->AddRef();
        return S_OK;
    }
    HRESULT raw_OpenDatabase(BSTR n, VARIANT e, VARIANT r, VARIANT m, VARIANT c) override {
        return inner_->raw_OpenDatabase(n, e, r, m, c);
    }
    HRESULT raw_OpenRecordset(BSTR n, VARIANT t, VARIANT o, VARIANT s, VARIANT g, VARIANT f,
                              gdo::GRecordset** rs) override {
        return inner_->raw_OpenRecordset(n, t, o, s, g, f, rs);
    }
    HRESULT raw_Rollback() override { return inner_->raw_Rollback(); }

private:
    ole::ComPtr<gdo::GDatabase> inner_;
};

// Registers the class with this process (once) and its ProgID in the current registry.
inline void RegisterNativeQueryDatabase() {
    // Each call also empties the log, so a test that registers at its start sees only its own
    // queries.
    RegisterInProcess<TNativeQueryDatabase>(CLSID_NativeQueryDatabase, kNativeQueryProgID);
    NativeQueryLog().clear();
}

} // namespace qz::test
