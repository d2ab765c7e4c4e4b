/*
 * Implements the out-of-line parts of the recording database and the helpers declared with it.
 * PrepareTableDef and DropTable log one line in calls and, when a flag asks for it, act like a
 * store: they add an "ID" field with its primary-key index, or delete a dependent definition
 * through the table-definition collection. NSQ_OpenRecordset only keeps its arguments as text and
 * hands back whatever nsqResult holds. TClientRecordset is a recordset that answers nothing but
 * its name. BasicAtt fills in the column description that the field and index constructors take.
 */
#include "ObjectsFixture.h"

#include "core/fields/GFieldQZ.h"
#include "core/fields/GIndexQZ.h"
#include "platform/gdo/GdoTypes.h"
#include "platform/ole/objects/ComObject.h"

#include <utility>

namespace qz {

// The line is logged before the flag check, so every prepare is recorded whether or not it adds
// anything.
void TRecordingDatabase::PrepareTableDef(TGTableDefQZ& TableDef) {
    calls.push_back("PrepareTableDef " + TableDef.Name());
    if (!primaryKeyOnPrepare) return;
    // The field and the index share one attribute, so the index name comes from this definition's
    // name and "ID", for example "INDXParzellenID" for "Parzellen".
    const TFieldBasicAtt key = BasicAtt("ID", gdo::GdoType::Long, TableDef.Name());
    // The field gets this database, no recordset, and the definition being prepared.
    TableDef.Fields()->Append(ole::MakeComObject<TGFieldQZ>(this, nullptr, &TableDef, key));
    TableDef.Indexes()->Append(ole::MakeComObject<TGIndexPrimKey>(this, key));
}

ole::ComPtr<gdo::GRecordset> TRecordingDatabase::NSQ_OpenRecordset(
    const std::string& TableName, const VARIANT& Filter, const VARIANT& GeometryFieldName,
    const VARIANT& SpatialQueryOperator, const VARIANT& Distance, const std::string& CriteriaTableName,
    const VARIANT& CriteriaFilter, const VARIANT& CriteriaGeometryFieldName,
    const VARIANT& SpatialFilterOperator, const VARIANT& SpatialFilterGeometry, const VARIANT& Type_,
    const VARIANT& Options) {
    // Every VARIANT goes through Describe so that tests compare plain strings. The two string
    // parameters are stored unchanged, and the list keeps the parameter order.
    nsqArguments = {TableName,
                    Describe(Filter),
                    Describe(GeometryFieldName),
                    Describe(SpatialQueryOperator),
                    Describe(Distance),
                    CriteriaTableName,
                    Describe(CriteriaFilter),
                    Describe(CriteriaGeometryFieldName),
                    Describe(SpatialFilterOperator),
                    Describe(SpatialFilterGeometry),
                    Describe(Type_),
                    Describe(Options)};
    // Answers whatever the test put in nsqResult, which is empty unless a test set it.
    return nsqResult;
}

void TRecordingDatabase::DropTable(TGTableDefQZ& TableDef) {
    calls.push_back("DropTable " + TableDef.Name());
    // std::exchange empties alsoDeleteOnDrop before the delete runs. The dependent is therefore
    // dropped only for this one table, and a DropTable reached through that delete finds nothing
    // more to delete.
    const std::string dependent = std::exchange(alsoDeleteOnDrop, std::string());
    // The delete goes through the collection's own Delete, so the collection's bookkeeping runs as
    // it would for a client.
    if (!dependent.empty()) ole::OleCheck(TableDefs().raw_Delete(ole::Bstr(dependent).get()));
}

ole::ComPtr<TGTableDefQZ> TRecordingDatabase::AddTableDef(const std::string& Name) {
    // Appending makes the definition visible to the collection's lookups and enumerators; the
    // caller gets its own reference as well.
    ole::ComPtr<TGTableDefQZ> tableDef = ole::MakeComObject<TGTableDefQZ>(this, Name, Name + " Table");
    TableDefs().Append(tableDef);
    return tableDef;
}

namespace {

// A recordset that only knows its name. Every other member answers E_NOTIMPL and leaves its
// out-parameter untouched.
class TClientRecordset final : public ole::ComObject<TClientRecordset, gdo::GRecordset> {
public:
    explicit TClientRecordset(std::string name) : name_(std::move(name)) {}

    // The caller owns the returned BSTR.
    HRESULT get_Name(BSTR* value) override {
        *value = ole::BstrFromUtf8(name_);
        return S_OK;
    }
    HRESULT get_BOF(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT get_Bookmark(VARIANT*) override { return E_NOTIMPL; }
    HRESULT put_Bookmark(VARIANT) override { return E_NOTIMPL; }
    HRESULT get_Bookmarkable(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT get_EditMode(LONG*) override { return E_NOTIMPL; }
    HRESULT get_EOF(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT get_GFields(gdo::GFields**) override { return E_NOTIMPL; }
    HRESULT get_LastModified(VARIANT*) override { return E_NOTIMPL; }
    HRESULT get_RecordCount(LONG*) override { return E_NOTIMPL; }
    HRESULT get_Type(LONG*) override { return E_NOTIMPL; }
    HRESULT get_Updatable(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT raw_AddNew() override { return E_NOTIMPL; }
    HRESULT raw_CancelUpdate() override { return E_NOTIMPL; }
    HRESULT raw_Close() override { return E_NOTIMPL; }
    HRESULT raw_Delete() override { return E_NOTIMPL; }
    HRESULT raw_Edit() override { return E_NOTIMPL; }
    HRESULT raw_GetExtension(BSTR, IDispatch**) override { return E_NOTIMPL; }
    HRESULT raw_GetRows(VARIANT, VARIANT*) override { return E_NOTIMPL; }
    HRESULT raw_Move(LONG, VARIANT*) override { return E_NOTIMPL; }
    HRESULT raw_MoveFirst() override { return E_NOTIMPL; }
    HRESULT raw_MoveLast() override { return E_NOTIMPL; }
    HRESULT raw_MoveNext() override { return E_NOTIMPL; }
    HRESULT raw_MovePrevious() override { return E_NOTIMPL; }
    HRESULT raw_Update() override { return E_NOTIMPL; }

private:
    std::string name_;
};

} // namespace

// Hands the object out only through its GRecordset interface.
ole::ComPtr<gdo::GRecordset> MakeClientRecordset(const std::string& Name) {
    return ole::MakeComObject<TClientRecordset>(Name);
}

// SourceField repeats Name and the data is marked updatable; every other member keeps its default.
TFieldBasicAtt BasicAtt(const std::string& Name, int32_t FieldType, const std::string& Table) {
    TFieldBasicAtt att;
    att.Name = Name;
    att.SourceTable = Table;
    att.SourceField = Name;
    att.FieldType = FieldType;
    att.FieldDataUpdatable = true;
    return att;
}

} // namespace qz
