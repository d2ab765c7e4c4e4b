/*
 * Defines the fixed table of the 119 stored coordinate-system values, each with its name,
 * Automation type and, for text, its longest length, and answers lookups into it. The table order
 * is the column order, so a value's position in CoordSystemValues is its index here.
 * CoordSystemColumns hands out the whole table, and CoordSystemColumnIndex maps a name back to
 * that position, ignoring letter case.
 */
#include "host/geometry/CoordSystemColumns.h"

#include "platform/rtl/AnsiStrings.h"

#include <iterator>

namespace qz::host {

namespace {

// The four builders set each column's Automation type: Text takes a length, while the numeric
// builders always give size 0.
constexpr CoordSystemColumn Text(std::string_view name, int size) {
    return {name, VT_BSTR, size};
}
// Long is VT_I4 and Short is VT_I2, and ParseCsf reads Short columns as 16-bit values, so a text
// such as 40000 is refused for them.
constexpr CoordSystemColumn Long(std::string_view name) {
    return {name, VT_I4, 0};
}
constexpr CoordSystemColumn Short(std::string_view name) {
    return {name, VT_I2, 0};
}
constexpr CoordSystemColumn Real(std::string_view name) {
    return {name, VT_R8, 0};
}

// The names are the host's own and spelled as it spells them (CSGIUDTYPE, HeigthStorageType).
constexpr CoordSystemColumn kColumns[] = {
    Text("CSGUID", 39),
    Long("CSGIUDTYPE"),
    Text("Name", 100),
    Text("Description", 255),
    Short("BaseStorageType"),
    Real("Stor2CompMatrix1"),
    Real("Stor2CompMatrix2"),
    Real("Stor2CompMatrix3"),
    Real("Stor2CompMatrix4"),
    Real("Stor2CompMatrix5"),
    Real("Stor2CompMatrix6"),
    Real("Stor2CompMatrix7"),
    Real("Stor2CompMatrix8"),
    Real("Stor2CompMatrix9"),
    Real("Stor2CompMatrix10"),
    Real("Stor2CompMatrix11"),
    Real("Stor2CompMatrix12"),
    Real("Stor2CompMatrix13"),
    Real("Stor2CompMatrix14"),
    Real("Stor2CompMatrix15"),
    Real("Stor2CompMatrix16"),
    Short("HeigthStorageType"),
    Short("LonNormStorageOpt"),
    Short("GeodeticDatum"),
    Short("Ellipsoid"),
    Real("EquatorialRadius"),
    Real("InverseFlattening"),
    Short("ProjAlgorithm"),
    Real("AzimuthAngle"),
    Real("FalseX"),
    Real("FalseY"),
    Short("Hemisphere"),
    Real("LatOfOrigin"),
    Real("LatOfTrueScale"),
    Real("LonOfOrigin"),
    Real("RadOfStandCircle"),
    Real("ScaleReductFact"),
    Real("StandPar1"),
    Real("StandPar2"),
    Short("Zone"),
    Short("PathNumber"),
    Short("RowNumber"),
    Short("Satellite"),
    Short("XAzDefOpt"),
    Real("GeomHeightOfOrig"),
    Real("GeomHeightOfPoint1"),
    Real("GeomHeightOfPoint2"),
    Real("LatOfPoint1"),
    Real("LatOfPoint2"),
    Real("LonOfPoint1"),
    Real("LonOfPoint2"),
    Real("ArgumentOfPerigee"),
    Real("EarthRotPeriod"),
    Real("FourierExpansionDegree"),
    Real("NodesInSimpsonIntegration"),
    Real("OrbEarthRotPeriodRatio"),
    Real("OrbEcc"),
    Real("OrbInclination"),
    Real("OrbOff"),
    Real("OrbPeriod"),
    Real("OrbSemimajAxis"),
    Short("OblMercDefMode"),
    Real("LatOfMapCenter"),
    Short("OblLamConfConDefMode"),
    Real("RotNorthPoleLat"),
    Real("RotNorthPoleLon"),
    Real("GaussianLat"),
    Real("SpherModel"),
    Real("SpherRadius"),
    Real("LatOfBasisPointA"),
    Real("LatOfBasisPointB"),
    Real("LatOfBasisPointC"),
    Real("LonOfBasisPointA"),
    Real("LonOfBasisPointB"),
    Real("LonOfBasisPointC"),
    Short("ChamTriOriginDefMode"),
    Short("AngOrientationProjPlaneDefMode"),
    Real("AzOfUpwardTilt"),
    Real("FocalLength"),
    Real("HeightAboveEllipAtNadir"),
    Real("HeightOrigOfLocalHorizSys"),
    Real("LatOrigOfLocalHorizSys"),
    Real("LocationOfProjPlaneDefMode"),
    Real("LonOrigOfLocalHorizSys"),
    Real("PerspCenterGeocX"),
    Real("PerspCenterGeocY"),
    Real("PerspCenterGeocZ"),
    Real("PerspCenterHeight"),
    Real("PerspCenterLat"),
    Real("PerspCenterLon"),
    Real("PerspCenterXEast"),
    Real("PerspCenterYNorth"),
    Real("PerspCenterZUp"),
    Short("RefCoordSysDefMode"),
    Real("RotAboutXAxis"),
    Real("RotAboutYAxis"),
    Real("RotAboutZAxis"),
    Real("SwingAng"),
    Real("TiltAng"),
    Real("ExtendProjMatrix1"),
    Real("ExtendProjMatrix2"),
    Real("ExtendProjMatrix3"),
    Real("ExtendProjMatrix4"),
    Real("ExtendProjMatrix5"),
    Real("ExtendProjMatrix6"),
    Real("ExtendProjMatrix7"),
    Real("ExtendProjMatrix8"),
    Real("ExtendProjMatrix9"),
    Real("ExtendProjMatrix10"),
    Real("ExtendProjMatrix11"),
    Real("ExtendProjMatrix12"),
    Real("ExtendProjMatrix13"),
    Real("ExtendProjMatrix14"),
    Real("ExtendProjMatrix15"),
    Real("ExtendProjMatrix16"),
    Short("VerticalDatum"),
    Short("UndulationModel"),
    Real("AverageUndulation"),
    Text("NamedGeodeticDatum", 100),
};
// Ties the table to kCoordSystemValueCount, so adding or dropping a column without changing the
// count, and with it the array size of CoordSystemValues, stops the build instead of shifting
// every later value.
static_assert(std::size(kColumns) == kCoordSystemValueCount);

} // namespace

// The span views the static table, so it stays valid for the whole run and the caller needs no
// copy.
std::span<const CoordSystemColumn> CoordSystemColumns() {
    return kColumns;
}

// A linear search through the names with AnsiSameText, so "name" and "NAME" both give 2. The first
// match wins, and a name of no column gives -1, which ParseCsf reports as an unknown column.
int CoordSystemColumnIndex(std::string_view name) {
    for (std::size_t i = 0; i < std::size(kColumns); ++i)
        if (rtl::AnsiSameText(kColumns[i].name, name)) return static_cast<int>(i);
    return -1;
}

} // namespace qz::host
