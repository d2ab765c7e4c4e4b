#pragma once
// The fields of a data-access recordset by name, for the recordset suites of the server back
// ends. Their fixtures derive from it, so the tests call Field(rs, "NAME") as before.
#include "core/fields/GFieldQZ.h"
#include "core/fields/GFieldsQZ.h"
#include "core/recordsets/GRecordSetDAC.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qz::test {

struct DacRecordsetFields {
    // A name the recordset lacks fails the test and yields the first field, so that the test
    // goes on to its other checks instead of stopping on an index out of range.
    static TGFieldQZ& Field(TGRecordSetDAC& rs, const std::string& name) {
        const int32_t at = rs.Fields()->IndexOfName(name);
        EXPECT_GE(at, 0) << name;
        return *rs.Fields()->At(static_cast<std::size_t>(at < 0 ? 0 : at));
    }
    static std::vector<std::string> Names(TGRecordSetDAC& rs) {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < rs.Fields()->Count(); ++i) names.push_back(rs.Fields()->At(i)->Name());
        return names;
    }
};

} // namespace qz::test
