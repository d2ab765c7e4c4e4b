#pragma once
// GeoMedia's metadata tables as the data server builds them in memory: each routine makes a
// new, open, empty table with the columns in GeoMedia's order, kinds and required flags.
// Rows stay across closing and opening the table; the caller owns it.
#include "platform/dac/MemoryTable.h"

#include <memory>

namespace qz {

std::unique_ptr<dac::MemoryTable> ErzeugeGAliasTableVT();
// GCoordSystem: 119 columns, spelled as GeoMedia spells them (CSGIUDTYPE, HeigthStorageType).
std::unique_ptr<dac::MemoryTable> ErzeugeGCoordSystemVT();
std::unique_ptr<dac::MemoryTable> ErzeugeGFeaturesVT();
// IndexID is an auto-increment column whose values the inserting code supplies.
std::unique_ptr<dac::MemoryTable> ErzeugeFieldLookupVT();
std::unique_ptr<dac::MemoryTable> ErzeugeGeometryPropertiesVT();
std::unique_ptr<dac::MemoryTable> ErzeugeAttributePropertiesVT();

} // namespace qz
