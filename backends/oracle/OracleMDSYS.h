#pragma once
// TOracleMDSYS: the database class behind "QZGDO.OracleMDSYS", Oracle Spatial tables without
// GeoMedia metadata: every table and view of the user is offered, its geometry columns are
// those of USER_SDO_GEOM_METADATA, and keys are found through views and synonyms.
#include "backends/oracle/OracleO.h"

namespace qz {

class TOracleMDSYS : public TOracleO {
public:
    TOracleMDSYS();
    const char* ClassName() const override { return "TOracleMDSYS"; }

    // One definition per table (however many geometry columns it has), and a geometry
    // record per registered column with the type its values show.
    void FillTableDefs() override;
    void FillMDTableDefs() override {}
    void FillDummyCS() override {}
    void FillProp() override {}
    void InitModificationLog() override {}
    // The catalogue's key of the table; of a view, the key of the table it reads; of a
    // synonym's table, that table's key.
    std::string GetNativePrimKeyFieldName(const std::string& TableName) override;
    std::string GetMDKeyFieldName(const std::string&) override { return {}; }
    std::string GAliasTable() override { return {}; }
    // The GDO geometry type of a column's values: one kind gives its type, mixed kinds,
    // no values and any error give 3 (any spatial).
    int32_t ProbeGeometryType(const std::string& Table, const std::string& Column);

protected:
    // IOracleMDSYS derives from IOracleO: both ids answer.
    void* QueryExtra(REFIID riid) override;
};

} // namespace qz
