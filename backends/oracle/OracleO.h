#pragma once
// TOracleO: the database class behind "QZGDO.OracleO", Oracle Spatial's object model:
// connecting, key values drawn from sequences and the coordinate-system numbers.
#include "backends/oracle/GDatabaseOra.h"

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
    bool HasKennung() const { return FHasKennung; }
    void SetHasKennung(bool Value) { FHasKennung = Value; }

protected:
    const IID* BackendInterfaceId() const override { return &QZGDO_TLB::IOracleO::kIid; }

    bool FHasKennung = false;

private:
    std::unique_ptr<dac::Query> FSelectSEQ;
};

} // namespace qz
