#pragma once
// TOracleO: the database class behind "QZGDO.OracleO", Oracle Spatial's object model:
// connecting, key values drawn from sequences and the coordinate-system numbers.
#include "backends/oracle/GDatabaseOra.h"

#include <vector>

namespace qz {

class TOracleO : public TGDatabaseOra {
public:
    TOracleO();
    const char* ClassName() const override { return "TOracleO"; }

    // Name: the database's name; ReadOnly: a Boolean unless missing; Connect:
    // user/password@host[@schema]. Every failure is reported without the password.
    void OpenDatabase(const std::string& Name, const VARIANT& Exclusive, const VARIANT& ReadOnly,
                      const VARIANT& ModTrack, const VARIANT& Connect) override;
    // The key attributes (with the sequences the field mapping names) and the geometry
    // records of the metadata tables; the schema is bound, never pasted.
    void FillProp() override;
    // The metadata tables' definitions, and the sequences of their key columns.
    void FillMDTableDefs() override;
    // One definition per row of the feature table.
    void FillTableDefs() override;
    // A new temporary metadata database filled from the coordinate-system table.
    void FillDummyCS() override;
    ole::ComPtr<gdo::GRecordset> OpenRecordset(const std::string& Name, const VARIANT& Type_,
                                               const VARIANT& Options, const VARIANT& SpatialOp,
                                               const VARIANT& SpatialGeometryFilter,
                                               const VARIANT& GeometryFieldName) override;
    // A TGFieldOraObjectGeom of SourceField, its record completed first.
    void AddGeomField(TGRecordSetDAC* RecordSet, const std::string& SourceTable,
                      const std::string& SourceField, const std::string& FieldName,
                      const std::string& KeyFieldName, dac::DataSet& NativeFields, TGFieldsQZ& GFields,
                      TGTableDefQZ* TableDef) override;
    // The geometry record of the column with SRID, Z and M from the spatial metadata and the
    // area and length columns the table has (Columns, else the table's own columns); done
    // once per column (SRID -1 marks a record not completed yet).
    void CompleteGeomProp(const std::string& SourceTable, const std::string& SourceField,
                          const dac::DataSet* Columns = nullptr);
    // SRID (0 without a row), Z and M of a column from USER_SDO_GEOM_METADATA, or, for
    // another working schema, from MDSYS.SDO_GEOM_METADATA_TABLE of that owner.
    void ReadSDOMetadata(const std::string& Table, const std::string& Column, int32_t& SRID, bool& WriteZ,
                         bool& WriteM);
    // The sequence of the key's attribute record, else (in a temporal store) the temporal
    // product's SEQ_<table>_<field> (at most 30 characters); empty when there is none.
    std::string SQLNextAutoIncr(const std::string& TableName, const std::string& FieldName) override;
    bool NextAutoIncr(const std::string& TableName, const std::string& FieldName,
                      int32_t& NextNumber) override;

    // The number after "EPSG" (and ":" and blanks) in a coordinate system's name or
    // description: "EPSG:4326 WGS 84" gives 4326; -1 when there is none.
    static int32_t SRIDFromEPSGText(std::string_view Text);
    // "SEQ_" + table + "_" + field, cut to Oracle's 30 characters.
    static std::string KeySequenceName(const std::string& Table, const std::string& Field);
    // One dimension of a geometry column's DIMINFO.
    struct TDimElement {
        std::string Name; // "X", "Y", "Z", "M"
        double Min = 0, Max = 0, Tolerance = 0;
    };
    // The spatial index of one geometry column: "GIDX_" + table + "_" + column, and when that
    // is over 30 characters its first 21 and "_" and eight hex digits of a hash of the whole.
    static std::string GeomIndexName(const std::string& Table, const std::string& Column);
    // A number as SQL text: '.' as decimal point, the shortest text that reads back the same.
    static std::string SQLNumber(double Value);
    // Registers a geometry column of the user's table in USER_SDO_GEOM_METADATA (names and
    // SRID bound, SRID NULL below 1) and creates its spatial index.
    void RegisterGeomColumn(const std::string& Table, const std::string& Column, int32_t SRID,
                            const std::vector<TDimElement>& Dims);
    // Drops the spatial index the catalogue shows on that column and the metadata row; both
    // may be missing already.
    void UnregisterGeomColumn(const std::string& Table, const std::string& Column);
    // ---- Schema changes (OracleOSchema.cpp). Names are quoted where they are not plain,
    // values bound; built names stay within Oracle's 30 characters.
    ole::ComPtr<gdo::GTableDef> CreateTableDef(const VARIANT& Name) override;
    void CreateTable() override;
    void CreateField(TGTableDefQZ& TableDef, TGFieldQZ& Field) override;
    void ModifyField(TGTableDefQZ& TableDef, TGFieldQZ& Field) override;
    void DropField(TGFieldQZ& Field) override;
    // DROP TABLE first; only when the table is gone are its metadata rows, sequences and
    // geometry registrations removed, so a failed drop leaves the store as it was.
    void DropTable(TGTableDefQZ& TableDef) override;
    // A GPARAMETERS value; empty without the table or the key.
    std::string GetGParameter(const std::string& Key);
    // The SRID of a coordinate system: the extension table's, else the number after "EPSG"
    // in its name or description, else GPARAMETERS' SRID, else 0.
    int32_t GetSRIDOfCoordSystem(const std::string& CSGUID);
    // X, Y and, by CreateZValues (default on) and CreateMValues (default off), Z and M, with
    // their bounds from GPARAMETERS and the extension table.
    std::vector<TDimElement> GetDimBounds(const std::string& CSGUID);
    // The "PK_" constraint name of a table, within 30 characters.
    static std::string PrimaryKeyName(const std::string& Table);
    bool HasKennung() const { return FHasKennung; }
    void SetHasKennung(bool Value) { FHasKennung = Value; }

protected:
    const IID* BackendInterfaceId() const override { return &QZGDO_TLB::IOracleO::kIid; }

    bool FHasKennung = false;

private:
    struct TFieldFacts;
    static TFieldFacts Facts(TGFieldQZ& Field);
    void CheckDDLAllowed();
    void CheckNotOrvada(const std::string& Table);
    void RegisterGeomField(const TFieldFacts& Field);
    void UnregisterGeomField(const TFieldFacts& Field);
    void CreateKeySequence(const TFieldFacts& Field);
    void DropKeySequence(const TFieldFacts& Field);
    void TryExecSQL(dac::SqlCommand& Command);
    // ArcSDE registration (OracleOSDE.cpp), each a no-op unless GPARAMETERS' DoSDEMetadata
    // is "TRUE"; the table is always the definition's name without schema.
    bool SDEOn();
    void SDEDeleteMetadata(const std::string& Table);
    void SDEInsertFeature(const std::string& Table);
    void SDEInsertGeomFeature(const std::string& Table, TGFieldQZ& Field);
    void SDEInsertFeatureKey(const std::string& Table, TGFieldQZ& Field);
    // The feature as a new table registers it: its first geometry with a coordinate system,
    // else one without geometry; and a key entry for each auto-increment field.
    void SDEInsertFeatureOf(const std::string& Table, TGTableDefQZ& TableDef);
    void SDEInsertKeysOf(const std::string& Table, TGTableDefQZ& TableDef);
    void SDERegisterTable(TGTableDefQZ& TableDef);
    void SDEUpdateGeomField(TGTableDefQZ& TableDef, TGFieldQZ& Field);
    void SDEUpdateKeyField(TGTableDefQZ& TableDef, TGFieldQZ& Field);
    void SDEDropTable(TGTableDefQZ& TableDef);

    bool FAddFieldFlag = false;
    std::unique_ptr<dac::Query> FSelectParam;
    std::unique_ptr<dac::Query> FSelectSEQ;
    std::unique_ptr<dac::Query> FSelectMDSYS;
};

} // namespace qz
