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
    bool HasKennung() const { return FHasKennung; }
    void SetHasKennung(bool Value) { FHasKennung = Value; }

protected:
    const IID* BackendInterfaceId() const override { return &QZGDO_TLB::IOracleO::kIid; }

    bool FHasKennung = false;

private:
    std::unique_ptr<dac::Query> FSelectSEQ;
};

} // namespace qz
