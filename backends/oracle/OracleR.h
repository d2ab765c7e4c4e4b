#pragma once
// TOracleR: the database class behind "QZGDO.OracleR", Oracle's older relational model:
// feature tables keyed by GDO_GID, geometries as rows of <table>_SDOGEOM, GeoMedia's
// metadata tables under quoted mixed-case names, every key from GEOMEDIA_SEQ, and an
// optional outside tile component (QT) that turns a query window into a WHERE clause.
// The relational store is read and written but its schema is never changed.
#include "backends/oracle/GDatabaseOra.h"
#include "platform/ole/types/ComPtr.h"

#include <string_view>

namespace qz {

class TOracleR : public TGDatabaseOra {
public:
    TOracleR();
    ~TOracleR() override;
    const char* ClassName() const override { return "TOracleR"; }

    // Connect: user/password@host; a schema field after the host is ignored: the schema is
    // the user's own. Every failure is reported without the password.
    void OpenDatabase(const std::string& Name, const VARIANT& Exclusive, const VARIANT& ReadOnly,
                      const VARIANT& ModTrack, const VARIANT& Connect) override;
    void InitAfterConnect() override;
    void FillTableDefs() override;
    void FillProp() override;
    void FillDummyCS() override;
    // The core's keyword rule, then every metadata identifier of the relational model
    // double-quoted (QuoteIdentifier).
    std::string FormatSQL(const std::string& SQL, bool AddSelect) override;
    // One sequence for every table and field.
    std::string SQLNextAutoIncr(const std::string& TableName, const std::string& FieldName) override;
    bool NextAutoIncr(const std::string& TableName, const std::string& FieldName,
                      int32_t& NextNumber) override;

    // A relational recordset (TGRecordSetOraR) when the core opens none of its own.
    ole::ComPtr<gdo::GRecordset> OpenRecordset(const std::string& Name, const VARIANT& Type_,
                                               const VARIANT& Options, const VARIANT& SpatialOp,
                                               const VARIANT& SpatialGeometryFilter,
                                               const VARIANT& GeometryFieldName) override;
    // The geometry field over the _SDOGEOM rows, keyed by the GDO_GID column; a text layer's
    // also over its blob column in the feature table.
    void AddGeomField(TGRecordSetDAC* RecordSet, const std::string& SourceTable,
                      const std::string& SourceField, const std::string& FieldName,
                      const std::string& KeyFieldName, dac::DataSet& NativeFields, TGFieldsQZ& GFields,
                      TGTableDefQZ* TableDef) override;

    // The tile component's WHERE text for the window; empty without the component. A failing
    // component raises its error.
    std::string GetQTWhere(double RMin, double HMin, double RMax, double HMax);
    bool HasQT() const { return static_cast<bool>(FcQT); }

    // Word in double quotes wherever it stands as a word of its own, outside string
    // literals, quoted names and comments; the text unchanged when it already shows the word
    // quoted anywhere (a double quote right before or after it) or starting a literal.
    static std::string QuoteIdentifier(const std::string& SQL, std::string_view Word);

protected:
    const IID* BackendInterfaceId() const override { return &QZGDO_TLB::IOracleR::kIid; }

private:
    // Creates and initialises the tile component from the store's MSGIS row; a store without
    // the table or the row, or a component that is missing or refuses the row, leaves none.
    void InitQT();

    std::unique_ptr<dac::Query> FSEQ;
    ole::ComPtr<IDispatch> FcQT;
};

} // namespace qz
