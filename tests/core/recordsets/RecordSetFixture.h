#pragma once
// What the recordset tests stand on: a store opened through the test back end, recordsets
// opened and driven through their COM members as GeoMedia drives them, and short forms for
// reading the current row and the failure of the last call.
#include "core/database/GErrorsQZ.h"
#include "platform/gdo/GRecordset.h"
#include "platform/ole/objects/ErrorInfo.h"
#include "platform/ole/values/Bstr.h"
#include "platform/ole/values/SafeArray.h"
#include "platform/ole/values/Variant.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestDatabaseFixture.h"
#include "tests/support/VariantText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qz::test {

// The description and source of the one error in the database's GErrors; empty without one.
ole::ErrorText GErrorsEntry(TGDatabaseQZ& db);

class RecordSetTest : public TestDatabaseFixture {
protected:
    // Through GDatabase.OpenRecordset; a failure fails the test.
    static ole::ComPtr<gdo::GRecordset> Open(TTestDatabase& db, const std::string& name,
                                             const VARIANT& geometryFieldName = ole::Variant());

    // The value of a field of the current row, described.
    static std::string Value(gdo::GRecordset& rs, const std::string& field);
    static int64_t Number(gdo::GRecordset& rs, const std::string& field);
    static void Put(gdo::GRecordset& rs, const std::string& field, const ole::Variant& value);
    static bool Bof(gdo::GRecordset& rs);
    static bool Eof(gdo::GRecordset& rs);
    static LONG RecordCount(gdo::GRecordset& rs);
    static ole::Variant Bookmark(gdo::GRecordset& rs);
    // The values of one field over the rows from the current one to EOF, stepping with MoveNext.
    static std::vector<int64_t> Forward(gdo::GRecordset& rs, const std::string& field);
    // The same backwards, stepping with MovePrevious until BOF.
    static std::vector<int64_t> Backward(gdo::GRecordset& rs, const std::string& field);
};

// A bookmark of other bytes than a recordset hands out.
ole::Variant BytesVariant(const std::string& bytes);

} // namespace qz::test
