/*
 * Builds the dispatch tables for a recordset and for the recordsets collection.
 */
#include "platform/gdo/GRecordset.h"

namespace qz::gdo {

const ole::DispatchTable<GRecordset>& GRecordset::Dispatch() {
    using R = GRecordset;
    // Entries kGdoBase + 0 to + 23 must match the numbers in GRecordset.h. Bookmark alone has both
    // a get and a put, so every other property is read-only to a dispatch caller. Properties come
    // first and then methods, each group in alphabetical order. A member inserted in the middle
    // moves the dispids of all those after it.
    static const ole::DispatchTable<GRecordset> table{
        ole::PropGet("BOF", kGdoBase + 0, &R::get_BOF),
        ole::PropGet("Bookmark", kGdoBase + 1, &R::get_Bookmark),
        ole::PropPut("Bookmark", kGdoBase + 1, &R::put_Bookmark),
        ole::PropGet("Bookmarkable", kGdoBase + 2, &R::get_Bookmarkable),
        ole::PropGet("EditMode", kGdoBase + 3, &R::get_EditMode),
        ole::PropGet("EOF", kGdoBase + 4, &R::get_EOF),
        ole::PropGet("GFields", kGdoBase + 5, &R::get_GFields),
        ole::PropGet("LastModified", kGdoBase + 6, &R::get_LastModified),
        ole::PropGet("Name", kGdoBase + 7, &R::get_Name),
        ole::PropGet("RecordCount", kGdoBase + 8, &R::get_RecordCount),
        ole::PropGet("Type", kGdoBase + 9, &R::get_Type),
        ole::PropGet("Updatable", kGdoBase + 10, &R::get_Updatable),
        ole::Method("AddNew", kGdoBase + 11, &R::raw_AddNew),
        ole::Method("CancelUpdate", kGdoBase + 12, &R::raw_CancelUpdate),
        ole::Method("Close", kGdoBase + 13, &R::raw_Close),
        ole::Method("Delete", kGdoBase + 14, &R::raw_Delete),
        ole::Method("Edit", kGdoBase + 15, &R::raw_Edit),
        ole::Method("GetExtension", kGdoBase + 16, &R::raw_GetExtension),
        ole::Method("GetRows", kGdoBase + 17, &R::raw_GetRows),
        ole::Method("Move", kGdoBase + 18, &R::raw_Move),
        ole::Method("MoveFirst", kGdoBase + 19, &R::raw_MoveFirst),
        ole::Method("MoveLast", kGdoBase + 20, &R::raw_MoveLast),
        ole::Method("MoveNext", kGdoBase + 21, &R::raw_MoveNext),
        ole::Method("MovePrevious", kGdoBase + 22, &R::raw_MovePrevious),
        ole::Method("Update", kGdoBase + 23, &R::raw_Update)};
    return table;
}

const ole::DispatchTable<GRecordsets>& GRecordsets::Dispatch() {
    // Reuses Count and _NewEnum and adds only Item at DISPID_VALUE, which takes a name or a
    // position.
    static const ole::DispatchTable<GRecordsets> table{
        _IGCollection::Dispatch(), {ole::PropGet("Item", DISPID_VALUE, &GRecordsets::get_Item)}};
    return table;
}

} // namespace qz::gdo
