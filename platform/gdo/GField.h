/*
 * Declares the abstract field and field-collection interfaces whose pure virtual members the
 * tables in GField.cpp call. Each trailing comment gives the dispid a member answers to, and a
 * setter shares its getter's dispid. GFields builds on _IGCollection, so a field collection also
 * answers Count and _NewEnum.
 */
#pragma once
// GField and GFields: a column of a recordset, table definition or index, and their
// collection.
#include "platform/gdo/GCollection.h"

namespace qz::gdo {

struct GField : IDispatch {
    QZ_INTERFACE(GField, IDispatch, "{A1596D10-7602-11CF-8357-08003601E5F9}");
    QZ_DISPATCH(GField);
    virtual HRESULT get_AllowZeroLength(VARIANT_BOOL* value) = 0; // kGdoBase + 0
    virtual HRESULT put_AllowZeroLength(VARIANT_BOOL value) = 0;
    virtual HRESULT get_Attributes(LONG* value) = 0; // + 1
    virtual HRESULT put_Attributes(LONG value) = 0;
    virtual HRESULT get_CollatingOrder(LONG* value) = 0;        // + 2
    virtual HRESULT get_DataUpdatable(VARIANT_BOOL* value) = 0; // + 3
    virtual HRESULT get_DefaultValue(BSTR* value) = 0;          // + 4
    virtual HRESULT put_DefaultValue(BSTR value) = 0;
    virtual HRESULT get_Name(BSTR* value) = 0; // + 5
    virtual HRESULT put_Name(BSTR value) = 0;
    virtual HRESULT get_Required(VARIANT_BOOL* value) = 0; // + 6
    virtual HRESULT put_Required(VARIANT_BOOL value) = 0;
    virtual HRESULT get_Size(LONG* value) = 0; // + 7
    virtual HRESULT put_Size(LONG value) = 0;
    virtual HRESULT get_SourceDatabase(BSTR* value) = 0; // + 8
    virtual HRESULT get_SourceField(BSTR* value) = 0;    // + 9
    virtual HRESULT get_SourceTable(BSTR* value) = 0;    // + 10
    // Type travels as a SHORT, while Size, Attributes and SubType travel as LONG.
    virtual HRESULT get_Type(SHORT* value) = 0;          // + 11, the field type codes of GdoTypes.h
    virtual HRESULT put_Type(SHORT value) = 0;
    virtual HRESULT get_Value(VARIANT* value) = 0; // DISPID_VALUE
    virtual HRESULT put_Value(VARIANT value) = 0;
    virtual HRESULT raw_AppendChunk(VARIANT data) = 0;                        // + 12
    virtual HRESULT get_FieldSize(LONG* value) = 0;                           // + 13
    // Takes a starting offset and a byte count and returns the piece through data, an out VARIANT.
    virtual HRESULT raw_GetChunk(LONG offset, LONG bytes, VARIANT* data) = 0; // + 14
    // The value is a VARIANT rather than a BSTR so that it can carry Null.
    virtual HRESULT get_CoordSystemGUID(VARIANT* value) = 0;                  // + 15; Null when none
    virtual HRESULT put_CoordSystemGUID(VARIANT value) = 0;
    virtual HRESULT get_SubType(LONG* value) = 0; // + 16, the geometry type of a geometry field
    virtual HRESULT put_SubType(LONG value) = 0;
    virtual HRESULT raw_GetExtension(BSTR name, IDispatch** value) = 0; // + 17

protected:
    // A protected, non-virtual destructor stops callers deleting through this interface; lifetime
    // goes through IUnknown reference counting.
    ~GField() = default;
};

// Adds Append, Delete and Item to the Count and _NewEnum it inherits from _IGCollection.
struct GFields : _IGCollection {
    QZ_INTERFACE(GFields, _IGCollection, "{034D65A0-76B4-11CF-8357-08003601E5F9}");
    QZ_DISPATCH(GFields);
    // Append's dispid begins at kGdoBase + 1 because kGdoBase + 0 is the inherited Count.
    virtual HRESULT raw_Append(GField* field) = 0;              // kGdoBase + 1
    virtual HRESULT raw_Delete(BSTR name) = 0;                  // + 2
    // index is a VARIANT, so one member takes either a string name or a numeric position.
    virtual HRESULT get_Item(VARIANT index, GField** item) = 0; // DISPID_VALUE; a name or a position

protected:
    // Protected for the same reason as GField's destructor.
    ~GFields() = default;
};

} // namespace qz::gdo
