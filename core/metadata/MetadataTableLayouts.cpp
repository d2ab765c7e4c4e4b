/*
 * Each routine below lists its table's columns through a Layout, a chained builder that adds field
 * definitions in call order and then opens the table and hands it to the caller. The order of the
 * calls is the order of the columns, so reordering, adding or dropping a call changes the table's
 * layout. Open has to come last: after it the builder holds no table.
 */
#include "core/metadata/MetadataTableLayouts.h"

#include <initializer_list>
#include <string>

namespace qz {

namespace {

using dac::FieldKind;

// Adds columns to the table being laid out, in order.
class Layout {
public:
    // Every Layout starts with a fresh, empty table, so each routine's layout begins at the first
    // column.
    Layout() : FTable(std::make_unique<dac::MemoryTable>()) {}

    // Only text columns take a size and a required flag. Every other kind is added with neither,
    // so those columns are never required.
    Layout& Text(const char* name, int size, bool required = false) {
        FTable->FieldDefs().Add(name, FieldKind::String, size, required);
        return *this;
    }
    Layout& Int32(const char* name) { return Add(name, FieldKind::Integer); }
    Layout& AutoIncrement(const char* name) { return Add(name, FieldKind::AutoInc); }
    Layout& Boolean(const char* name) { return Add(name, FieldKind::Boolean); }
    // The list overloads add one column of the kind per name, in the order given. For example,
    // Int16({"Zone", "PathNumber"}) adds Zone and then PathNumber.
    Layout& Int16(std::initializer_list<const char*> names) { return Each(names, FieldKind::SmallInt); }
    Layout& Int16(const char* name) { return Add(name, FieldKind::SmallInt); }
    Layout& Double(std::initializer_list<const char*> names) { return Each(names, FieldKind::Float); }
    // prefix + "1" .. prefix + "16", doubles.
    Layout& Matrix(const std::string& prefix) {
        for (int i = 1; i <= 16; ++i) FTable->FieldDefs().Add(prefix + std::to_string(i), FieldKind::Float);
        return *this;
    }

    // This creates the data set from the definitions collected so far and moves the table out.
    // Calling Open a second time on the same Layout would find no table.
    std::unique_ptr<dac::MemoryTable> Open() {
        FTable->CreateDataSet();
        return std::move(FTable);
    }

private:
    Layout& Add(const char* name, FieldKind kind) {
        FTable->FieldDefs().Add(name, kind);
        return *this;
    }
    Layout& Each(std::initializer_list<const char*> names, FieldKind kind) {
        for (const char* name : names) Add(name, kind);
        return *this;
    }

    // The builder owns the table until Open, and owns nothing after it.
    std::unique_ptr<dac::MemoryTable> FTable;
};

} // namespace

std::unique_ptr<dac::MemoryTable> ErzeugeGAliasTableVT() {
    return Layout().Text("TableType", 255, true).Text("TableName", 255, true).Open();
}

// The two Matrix calls add 32 of the columns. CSGUID is the only required one.
std::unique_ptr<dac::MemoryTable> ErzeugeGCoordSystemVT() {
    return Layout()
        .Text("CSGUID", 39, true)
        .Int32("CSGIUDTYPE")
        .Text("Name", 100)
        .Text("Description", 255)
        .Int16("BaseStorageType")
        .Matrix("Stor2CompMatrix")
        .Int16({"HeigthStorageType", "LonNormStorageOpt", "GeodeticDatum", "Ellipsoid"})
        .Double({"EquatorialRadius", "InverseFlattening"})
        .Int16("ProjAlgorithm")
        .Double({"AzimuthAngle", "FalseX", "FalseY"})
        .Int16("Hemisphere")
        .Double({"LatOfOrigin", "LatOfTrueScale", "LonOfOrigin", "RadOfStandCircle", "ScaleReductFact",
                 "StandPar1", "StandPar2"})
        .Int16({"Zone", "PathNumber", "RowNumber", "Satellite", "XAzDefOpt"})
        .Double({"GeomHeightOfOrig", "GeomHeightOfPoint1", "GeomHeightOfPoint2", "LatOfPoint1", "LatOfPoint2",
                 "LonOfPoint1", "LonOfPoint2", "ArgumentOfPerigee", "EarthRotPeriod",
                 "FourierExpansionDegree", "NodesInSimpsonIntegration", "OrbEarthRotPeriodRatio", "OrbEcc",
                 "OrbInclination", "OrbOff", "OrbPeriod", "OrbSemimajAxis"})
        .Int16("OblMercDefMode")
        .Double({"LatOfMapCenter"})
        .Int16("OblLamConfConDefMode")
        .Double({"RotNorthPoleLat", "RotNorthPoleLon", "GaussianLat", "SpherModel", "SpherRadius",
                 "LatOfBasisPointA", "LatOfBasisPointB", "LatOfBasisPointC", "LonOfBasisPointA",
                 "LonOfBasisPointB", "LonOfBasisPointC"})
        .Int16({"ChamTriOriginDefMode", "AngOrientationProjPlaneDefMode"})
        // LocationOfProjPlaneDefMode is a double, unlike the other ...DefMode columns.
        .Double({"AzOfUpwardTilt", "FocalLength", "HeightAboveEllipAtNadir", "HeightOrigOfLocalHorizSys",
                 "LatOrigOfLocalHorizSys", "LocationOfProjPlaneDefMode", "LonOrigOfLocalHorizSys",
                 "PerspCenterGeocX", "PerspCenterGeocY", "PerspCenterGeocZ", "PerspCenterHeight",
                 "PerspCenterLat", "PerspCenterLon", "PerspCenterXEast", "PerspCenterYNorth",
                 "PerspCenterZUp"})
        .Int16("RefCoordSysDefMode")
        .Double({"RotAboutXAxis", "RotAboutYAxis", "RotAboutZAxis", "SwingAng", "TiltAng"})
        .Matrix("ExtendProjMatrix")
        .Int16({"VerticalDatum", "UndulationModel"})
        .Double({"AverageUndulation"})
        .Text("NamedGeodeticDatum", 100)
        .Open();
}

std::unique_ptr<dac::MemoryTable> ErzeugeGFeaturesVT() {
    return Layout()
        .Text("FeatureName", 255, true)
        .Int32("GeometryType")
        .Text("PrimaryGeometryFieldName", 255)
        .Text("FeatureDescription", 255)
        .Open();
}

std::unique_ptr<dac::MemoryTable> ErzeugeFieldLookupVT() {
    return Layout().AutoIncrement("IndexID").Text("FeatureName", 255).Text("FieldName", 255).Open();
}

// Here IndexID is a plain integer placed last, not the auto-increment first column of the field
// lookup table, so each row carries whatever value the caller writes.
std::unique_ptr<dac::MemoryTable> ErzeugeGeometryPropertiesVT() {
    return Layout()
        .Boolean("PrimaryGeometryFlag")
        .Int32("GeometryType")
        .Text("GCoordSystemGUID", 255)
        .Text("FieldDescription", 255)
        .Int32("IndexID")
        .Open();
}

// FieldPrecision is a 16-bit column, while FieldType and IndexID are 32-bit.
std::unique_ptr<dac::MemoryTable> ErzeugeAttributePropertiesVT() {
    return Layout()
        .Boolean("IsKeyField")
        .Text("FieldDescription", 255)
        .Int32("IndexID")
        .Text("FieldFormat", 255)
        .Int32("FieldType")
        .Boolean("IsFieldDisplayable")
        .Int16("FieldPrecision")
        .Open();
}

} // namespace qz
