#pragma once
// The fields of a test recordset over a data-access query, one a column, described as the
// GeoPackage back end describes its columns. Each test's recordset makes its own kind of
// field object (how it reads and writes its column is what that test is about), so the
// caller passes how to make one.
#include "core/fields/GDOFieldTypes.h"
#include "core/fields/GFieldQZ.h"
#include "core/fields/GFieldsQZ.h"
#include "core/metadata/MetadataRecords.h"
#include "platform/dac/Query.h"

#include <cstddef>
#include <string>

namespace qz::test {

// make(const TFieldBasicAtt&, std::size_t column) answers the field object of the column.
template <class MakeField>
void AppendQueryFields(dac::Query& query, const std::string& sourceTable, TGFieldsQZ& fields,
                       MakeField&& make) {
    for (std::size_t i = 0; i < query.FieldCount(); ++i) {
        const dac::Field& column = query.Fields(i);
        const TGDOFieldType type = GetGDOFieldTypeGP(column);
        TFieldBasicAtt att;
        att.Name = column.FieldName();
        att.SourceTable = sourceTable;
        att.SourceField = column.FieldName();
        att.FieldType = type.Type;
        att.FieldSize = type.Size;
        att.FieldAttributes = type.Attributes;
        att.FieldDataUpdatable = true;
        fields.Append(make(att, i));
    }
}

} // namespace qz::test
