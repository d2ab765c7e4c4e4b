/*
 * Declares the schema interfaces of a GDO database. A table definition exposes its fields and
 * indexes, hands out new fields through CreateField and new indexes through CreateIndex, and is
 * held with its siblings in GTableDefs. An index has its own fields and flags, and GIndexes
 * collects indexes. Both collections add Append, Delete and a default Item to the base collection
 * interface. Declaration order fixes each member's slot in the function table for early-bound
 * callers, so reordering breaks compiled clients; the trailing comments give the late-bound id.
 */
#pragma once
// GTableDef, GTableDefs, GIndex, GIndexes: the schema of a GDO database.
#include "platform/gdo/GField.h"

namespace qz::gdo {

struct GIndex : IDispatch {
    QZ_INTERFACE(GIndex, IDispatch, "{2FA9E2D0-76A7-11CF-8357-08003601E5F9}");
    QZ_DISPATCH(GIndex);
    virtual HRESULT get_GFields(GFields** fields) = 0;        // kGdoBase + 0
    virtual HRESULT get_IgnoreNulls(VARIANT_BOOL* value) = 0; // + 1
    virtual HRESULT put_IgnoreNulls(VARIANT_BOOL value) = 0;
    virtual HRESULT get_Name(BSTR* value) = 0; // + 2
    virtual HRESULT put_Name(BSTR value) = 0;
    virtual HRESULT get_Primary(VARIANT_BOOL* value) = 0; // + 3
    virtual HRESULT put_Primary(VARIANT_BOOL value) = 0;
    virtual HRESULT get_Required(VARIANT_BOOL* value) = 0; // + 4
    virtual HRESULT put_Required(VARIANT_BOOL value) = 0;
    virtual HRESULT get_Unique(VARIANT_BOOL* value) = 0; // + 5
    virtual HRESULT put_Unique(VARIANT_BOOL value) = 0;
    virtual HRESULT raw_CreateField(VARIANT name, VARIANT type, VARIANT size, GField** field) = 0; // + 6

protected:
    // The protected non-virtual destructor stops code from deleting an index through an interface
    // pointer, which leaves the object's lifetime to its reference count.
    ~GIndex() = default;
};

struct GIndexes : _IGCollection {
    QZ_INTERFACE(GIndexes, _IGCollection, "{12C00EE0-76B4-11CF-8357-08003601E5F9}");
    QZ_DISPATCH(GIndexes);
    virtual HRESULT raw_Append(GIndex* index) = 0;              // kGdoBase + 1
    virtual HRESULT raw_Delete(BSTR name) = 0;                  // + 2
    virtual HRESULT get_Item(VARIANT index, GIndex** item) = 0; // DISPID_VALUE

protected:
    ~GIndexes() = default;
};

struct GTableDef : IDispatch {
    QZ_INTERFACE(GTableDef, IDispatch, "{9C76DF90-76A1-11CF-8357-08003601E5F9}");
    QZ_DISPATCH(GTableDef);
    virtual HRESULT get_DateCreated(VARIANT* value) = 0;  // kGdoBase + 0, a date
    virtual HRESULT get_GFields(GFields** fields) = 0;    // + 1
    virtual HRESULT get_GIndexes(GIndexes** indexes) = 0; // + 2
    virtual HRESULT get_LastUpdated(VARIANT* value) = 0;  // + 3, a date
    virtual HRESULT get_Name(BSTR* value) = 0;            // + 4
    virtual HRESULT put_Name(BSTR value) = 0;
    virtual HRESULT get_RecordCount(LONG* value) = 0;                                              // + 5
    virtual HRESULT get_Updatable(VARIANT_BOOL* value) = 0;                                        // + 6
    // Both interfaces declare CreateField with the same four parameters but at different ids:
    // kGdoBase + 6 on an index and kGdoBase + 7 here.
    virtual HRESULT raw_CreateField(VARIANT name, VARIANT type, VARIANT size, GField** field) = 0; // + 7
    virtual HRESULT raw_CreateIndex(VARIANT name, GIndex** index) = 0;                             // + 8
    virtual HRESULT raw_GetExtension(BSTR name, IDispatch** value) = 0;                            // + 9

protected:
    ~GTableDef() = default;
};

struct GTableDefs : _IGCollection {
    QZ_INTERFACE(GTableDefs, _IGCollection, "{F6015700-00B8-41F3-8841-09258A8DA2B2}");
    QZ_DISPATCH(GTableDefs);
    virtual HRESULT raw_Append(GTableDef* tableDef) = 0;           // kGdoBase + 1
    virtual HRESULT raw_Delete(BSTR name) = 0;                     // + 2
    virtual HRESULT get_Item(VARIANT index, GTableDef** item) = 0; // DISPID_VALUE; a name or a position

protected:
    ~GTableDefs() = default;
};

} // namespace qz::gdo
