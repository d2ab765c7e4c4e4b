/*
 * Builds the dispatch tables for a field and for a field collection.
 */
#include "platform/gdo/GField.h"

namespace qz::gdo {

const ole::DispatchTable<GField>& GField::Dispatch() {
    using F = GField;
    // A settable property appears twice, as a PropGet and a PropPut with the same name and dispid,
    // and the table tells them apart by the kind of call. Read-only properties such as
    // CollatingOrder, DataUpdatable, SourceDatabase, SourceField, SourceTable and FieldSize have
    // only a PropGet. Dispids run without gaps from kGdoBase + 0 to + 17. Value alone takes
    // DISPID_VALUE. The numbers must match GField.h.
    static const ole::DispatchTable<GField> table{
        ole::PropGet("AllowZeroLength", kGdoBase + 0, &F::get_AllowZeroLength),
        ole::PropPut("AllowZeroLength", kGdoBase + 0, &F::put_AllowZeroLength),
        ole::PropGet("Attributes", kGdoBase + 1, &F::get_Attributes),
        ole::PropPut("Attributes", kGdoBase + 1, &F::put_Attributes),
        ole::PropGet("CollatingOrder", kGdoBase + 2, &F::get_CollatingOrder),
        ole::PropGet("DataUpdatable", kGdoBase + 3, &F::get_DataUpdatable),
        ole::PropGet("DefaultValue", kGdoBase + 4, &F::get_DefaultValue),
        ole::PropPut("DefaultValue", kGdoBase + 4, &F::put_DefaultValue),
        ole::PropGet("Name", kGdoBase + 5, &F::get_Name),
        ole::PropPut("Name", kGdoBase + 5, &F::put_Name),
        ole::PropGet("Required", kGdoBase + 6, &F::get_Required),
        ole::PropPut("Required", kGdoBase + 6, &F::put_Required),
        ole::PropGet("Size", kGdoBase + 7, &F::get_Size),
        ole::PropPut("Size", kGdoBase + 7, &F::put_Size),
        ole::PropGet("SourceDatabase", kGdoBase + 8, &F::get_SourceDatabase),
        ole::PropGet("SourceField", kGdoBase + 9, &F::get_SourceField),
        ole::PropGet("SourceTable", kGdoBase + 10, &F::get_SourceTable),
        ole::PropGet("Type", kGdoBase + 11, &F::get_Type),
        ole::PropPut("Type", kGdoBase + 11, &F::put_Type),
        ole::PropGet("Value", DISPID_VALUE, &F::get_Value),
        ole::PropPut("Value", DISPID_VALUE, &F::put_Value),
        ole::Method("AppendChunk", kGdoBase + 12, &F::raw_AppendChunk),
        ole::PropGet("FieldSize", kGdoBase + 13, &F::get_FieldSize),
        ole::Method("GetChunk", kGdoBase + 14, &F::raw_GetChunk),
        ole::PropGet("CoordSystemGUID", kGdoBase + 15, &F::get_CoordSystemGUID),
        ole::PropPut("CoordSystemGUID", kGdoBase + 15, &F::put_CoordSystemGUID),
        ole::PropGet("SubType", kGdoBase + 16, &F::get_SubType),
        ole::PropPut("SubType", kGdoBase + 16, &F::put_SubType),
        ole::Method("GetExtension", kGdoBase + 17, &F::raw_GetExtension)};
    return table;
}

const ole::DispatchTable<GFields>& GFields::Dispatch() {
    // Append starts at kGdoBase + 1 because the reused collection entries already take kGdoBase +
    // 0 for Count. Item sits at DISPID_VALUE, so a default-member call with a name or a position
    // reaches it.
    static const ole::DispatchTable<GFields> table{_IGCollection::Dispatch(),
                                                   {ole::Method("Append", kGdoBase + 1, &GFields::raw_Append),
                                                    ole::Method("Delete", kGdoBase + 2, &GFields::raw_Delete),
                                                    ole::PropGet("Item", DISPID_VALUE, &GFields::get_Item)}};
    return table;
}

} // namespace qz::gdo
