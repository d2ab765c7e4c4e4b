#pragma once
// The host's services that the command libraries create by ProgID: the metadata service
// with its table and field property objects ("GMService.*"), the geometry storage service,
// the geometry edit service and the styles it draws with, and (declared only) the server
// transformation and raster properties services. "entry N" counts the function table
// (IUnknown 0-2, IDispatch 3-6, own members from 7; "member M" is entry M + 6). Entries marked
// reserved answer E_NOTIMPL.
#include "platform/ole/objects/DispatchTable.h"
#include "platform/ole/types/Unknown.h"

namespace qz::gmapi {

// "GMService.MetadataService": a connection's feature classes and fields, as its data server's
// metadata describes them.
struct DGMMetadataService : IDispatch {
    QZ_INTERFACE(DGMMetadataService, IDispatch, "{68EA8854-13CB-4B94-A0AD-CB496940DADB}");
    QZ_DISPATCH(DGMMetadataService);
    virtual HRESULT get_Connection(IDispatch** connection) = 0;   // entry 7: a DGMConnection
    virtual HRESULT putref_Connection(IDispatch* connection) = 0; // entry 8
    virtual HRESULT get_TableName(BSTR* value) = 0;               // entry 9
    virtual HRESULT put_TableName(BSTR value) = 0;                // entry 10
    // entry 11: the connection's feature classes, a VT_ARRAY|VT_BSTR (lower bound 0) in the
    // metadata's order. `kind` (an integer, by value or by reference) is read and left as it is.
    virtual HRESULT raw_GetTables(VARIANT* kind, VARIANT* names) = 0;
    // entry 12: fills a DGMTableProperty with the metadata of TableName.
    virtual HRESULT raw_GetTableMetadata(IDispatch* tableProperty) = 0;
    // entry 13: the fields of TableName, as GetTables gives the tables.
    virtual HRESULT raw_GetFields(VARIANT* kind, VARIANT* names) = 0;
    // entry 14: fills a DGMFieldProperty, whose Name names a field of TableName.
    virtual HRESULT raw_GetFieldMetadata(IDispatch* fieldProperty) = 0;
    // entry 15: adds or updates the GFeatures row of the property's Name (TableName when empty).
    virtual HRESULT raw_AddTableMetadata(IDispatch* tableProperty) = 0;
    // entry 16: adds or updates the metadata of the DGMFieldProperty's Name, a field of
    // TableName: its key, displayable, format and primary-geometry settings.
    virtual HRESULT raw_AddFieldMetadata(IDispatch* fieldProperty) = 0;

protected:
    ~DGMMetadataService() = default;
};

// "GMService.TableProperty".
struct DGMTableProperty : IDispatch {
    QZ_INTERFACE(DGMTableProperty, IDispatch, "{30B2F670-3997-445F-BC40-525DF46E0E33}");
    QZ_DISPATCH(DGMTableProperty);
    virtual HRESULT get_Name(BSTR* value) = 0;        // entry 7
    virtual HRESULT put_Name(BSTR value) = 0;         // entry 8
    virtual HRESULT get_Description(BSTR* value) = 0; // entry 9
    virtual HRESULT put_Description(BSTR value) = 0;  // entry 10
    // entry 11: the metadata's geometry type; its last decimal digit is the kind (9 or -1: none).
    virtual HRESULT get_GeometryType(LONG* value) = 0;
    virtual HRESULT put_GeometryType(LONG value) = 0;              // entry 12
    virtual HRESULT get_PrimaryGeometryFieldName(BSTR* value) = 0; // entry 13
    virtual HRESULT put_PrimaryGeometryFieldName(BSTR value) = 0;  // entry 14

protected:
    ~DGMTableProperty() = default;
};

// "GMService.FieldProperty".
struct DGMFieldProperty : IDispatch {
    QZ_INTERFACE(DGMFieldProperty, IDispatch, "{C5AB6206-959B-4AFB-B4A8-5E4B5F3B8E73}");
    QZ_DISPATCH(DGMFieldProperty);
    virtual HRESULT get_Name(BSTR* value) = 0;                // entry 7
    virtual HRESULT put_Name(BSTR value) = 0;                 // entry 8
    virtual HRESULT get_FieldType(LONG* value) = 0;           // entry 9: the GDO field type
    virtual HRESULT get_Displayable(VARIANT_BOOL* value) = 0; // entry 10
    virtual HRESULT get_Key(VARIANT_BOOL* value) = 0;         // entry 11
    virtual HRESULT put_Displayable(VARIANT_BOOL value) = 0;  // entry 12
    virtual HRESULT put_Key(VARIANT_BOOL value) = 0;          // entry 13
    // entry 14: the field is the table's primary geometry field.
    virtual HRESULT get_PrimaryGeometryFlag(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_PrimaryGeometryFlag(VARIANT_BOOL value) = 0; // entry 15
    // entry 16: the display format of an attribute field ("General Number", "Date", ...).
    virtual HRESULT get_Format(BSTR* value) = 0;
    virtual HRESULT put_Format(BSTR value) = 0; // entry 17

protected:
    ~DGMFieldProperty() = default;
};

// "GeoMedia.GeometryStorageService": a geometry field's stored value (the geometry blob,
// a byte array) and the geometry objects, both ways.
struct DGMGeometryStorageService : IDispatch {
    QZ_INTERFACE(DGMGeometryStorageService, IDispatch, "{B9FECE17-EC98-48BE-A7F7-9C3F40C52943}");
    QZ_DISPATCH(DGMGeometryStorageService);
    // entry 7, member 1: stores a geometry object. `storage` holds a GField (its Value is
    // set) or receives the byte array itself.
    virtual HRESULT raw_GeometryToStorage(IDispatch* geometry, VARIANT* storage) = 0;
    // entry 8: the geometry object of a stored value: `storage` is a GField (its Value is
    // read) or the byte array. Null (or empty) gives no object and succeeds.
    virtual HRESULT raw_StorageToGeometry(VARIANT storage, IDispatch** geometry) = 0;
    // entry 9: what a pipe is given as its output coordinate system for a coordinate-system
    // object: its GUID text (empty when the object holds no system).
    virtual HRESULT raw_CoordSystemReference(IDispatch* coordSystem, VARIANT* reference) = 0;

protected:
    ~DGMGeometryStorageService() = default;
};

// "GeoMedia.GeometryEditService": geometries drawn on a map view over its features.
struct _DGMGeometryEditService : IDispatch {
    QZ_INTERFACE(_DGMGeometryEditService, IDispatch, "{FDDD9702-C4D9-4168-B712-9BDA0CFD831C}");
    QZ_DISPATCH(_DGMGeometryEditService);
    virtual HRESULT get_MapView(IDispatch** view) = 0;   // entry 7
    virtual HRESULT putref_MapView(IDispatch* view) = 0; // entry 8
    // entry 9: draws a geometry object with a style (a DGMLinearStyle2 or another style
    // object). The last two arguments are optional and not read.
    virtual HRESULT raw_AddGeometry(IDispatch* geometry, IDispatch* style, VARIANT third, VARIANT fourth) = 0;
    virtual HRESULT get_GeometryCount(LONG* count) = 0; // entry 10
    virtual HRESULT raw_RemoveAllGeometries() = 0;      // entry 11

protected:
    ~_DGMGeometryEditService() = default;
};

// "GeoMedia.LinearStyle".
struct DGMLinearStyle2 : IDispatch {
    QZ_INTERFACE(DGMLinearStyle2, IDispatch, "{2E2E7B3B-13D6-42BC-9E50-D00BD7C4A1B2}");
    QZ_DISPATCH(DGMLinearStyle2);
    virtual HRESULT get_Name(BSTR* value) = 0;    // entry 7
    virtual HRESULT put_Name(BSTR value) = 0;     // entry 8
    virtual HRESULT get_Pattern(LONG* value) = 0; // entry 9
    virtual HRESULT put_Pattern(LONG value) = 0;  // entry 10, member 4
    virtual HRESULT get_Color(LONG* value) = 0;   // entry 11: a colour (0x00BBGGRR)
    virtual HRESULT put_Color(LONG value) = 0;    // entry 12, member 6
    virtual HRESULT get_Width(double* value) = 0; // entry 13: the line width or point size
    virtual HRESULT put_Width(double value) = 0;  // entry 14, member 8
    virtual HRESULT Reserved15() = 0;
    virtual HRESULT Reserved16() = 0;
    virtual HRESULT Reserved17() = 0;
    virtual HRESULT Reserved18() = 0;
    virtual HRESULT Reserved19() = 0;
    virtual HRESULT Reserved20() = 0;
    virtual HRESULT Reserved21() = 0;
    virtual HRESULT Reserved22() = 0;
    virtual HRESULT Reserved23() = 0;
    virtual HRESULT Reserved24() = 0;
    virtual HRESULT Reserved25() = 0;
    virtual HRESULT Reserved26() = 0;
    virtual HRESULT Reserved27() = 0;
    virtual HRESULT Reserved28() = 0;
    virtual HRESULT get_Units(LONG* value) = 0; // entry 29: how Width is measured
    virtual HRESULT put_Units(LONG value) = 0;  // entry 30, member 24

protected:
    ~DGMLinearStyle2() = default;
};

// Declared only: the host does not make these yet (the topology and map commands bring them).

// "Geomedia.AreaStyle".
struct DGMAreaStyle : IDispatch {
    QZ_INTERFACE(DGMAreaStyle, IDispatch, "{A374538C-E404-11CF-99AF-08003601E42C}");
    QZ_DISPATCH(DGMAreaStyle);
    virtual HRESULT get_Name(BSTR* value) = 0;      // entry 7
    virtual HRESULT put_Name(BSTR value) = 0;       // entry 8
    virtual HRESULT get_Pattern(LONG* value) = 0;   // entry 9
    virtual HRESULT put_Pattern(LONG value) = 0;    // entry 10, member 4
    virtual HRESULT get_BackColor(LONG* value) = 0; // entry 11
    virtual HRESULT put_BackColor(LONG value) = 0;  // entry 12, member 6
    virtual HRESULT get_Color(LONG* value) = 0;     // entry 13
    virtual HRESULT put_Color(LONG value) = 0;      // entry 14, member 8
    virtual HRESULT Reserved15() = 0;
    virtual HRESULT Reserved16() = 0;
    virtual HRESULT get_BoundaryStyle(IDispatch** style) = 0;   // entry 17, member 11
    virtual HRESULT putref_BoundaryStyle(IDispatch* style) = 0; // entry 18
    virtual HRESULT Reserved19() = 0;
    virtual HRESULT Reserved20() = 0;
    virtual HRESULT Reserved21() = 0;
    virtual HRESULT get_Units(LONG* value) = 0;        // entry 22
    virtual HRESULT put_Units(LONG value) = 0;         // entry 23, member 17
    virtual HRESULT get_Translucency(LONG* value) = 0; // entry 24
    virtual HRESULT put_Translucency(LONG value) = 0;  // entry 25, member 19

protected:
    ~DGMAreaStyle() = default;
};

// "Geomedia.AnyStyle": an area style with line styles.
struct DGMAnyStyle : IDispatch {
    QZ_INTERFACE(DGMAnyStyle, IDispatch, "{3FD99C41-1D62-11D0-99B7-08003601E42C}");
    QZ_DISPATCH(DGMAnyStyle);
    virtual HRESULT get_Name(BSTR* value) = 0;               // entry 7
    virtual HRESULT put_Name(BSTR value) = 0;                // entry 8
    virtual HRESULT get_AreaStyle(IDispatch** style) = 0;    // entry 9
    virtual HRESULT putref_AreaStyle(IDispatch* style) = 0;  // entry 10, member 4
    virtual HRESULT get_LineStyle(IDispatch** style) = 0;    // entry 11
    virtual HRESULT putref_LineStyle(IDispatch* style) = 0;  // entry 12, member 6
    virtual HRESULT get_PointStyle(IDispatch** style) = 0;   // entry 13
    virtual HRESULT putref_PointStyle(IDispatch* style) = 0; // entry 14, member 8

protected:
    ~DGMAnyStyle() = default;
};

// "GeoMedia.ServerTransService": moves geometries between a coordinate-system manager's
// system and a geometry field's.
struct DGMServerTransService : IDispatch {
    QZ_INTERFACE(DGMServerTransService, IDispatch, "{50265C37-AAE2-4E1F-99C7-EB78BB9B0539}");
    QZ_DISPATCH(DGMServerTransService);
    // entry 7: the path (AltCoordSystemPath) from the manager's system to the field's.
    virtual HRESULT raw_GetAltCoordSystemPath(IDispatch* coordSystemsMgr, IDispatch* field,
                                              IDispatch** path) = 0;
    // entry 8: transforms a geometry object in place along a path.
    virtual HRESULT raw_TransformGeometry(IDispatch* path, IDispatch* geometry) = 0;

protected:
    ~DGMServerTransService() = default;
};

// "GeoMedia.RasterPropertiesService": an image's size and placement.
struct DGMRasterPropertiesService : IDispatch {
    QZ_INTERFACE(DGMRasterPropertiesService, IDispatch, "{4EE1A2D2-D416-11CF-8144-0800367D0902}");
    QZ_DISPATCH(DGMRasterPropertiesService);
    virtual HRESULT get_FileName(BSTR* value) = 0; // entry 7
    virtual HRESULT put_FileName(BSTR value) = 0;  // entry 8, member 2
    virtual HRESULT Reserved9() = 0;
    virtual HRESULT Reserved10() = 0;
    virtual HRESULT get_Height(LONG* pixels) = 0; // entry 11, member 5
    virtual HRESULT get_Width(LONG* pixels) = 0;  // entry 12, member 6
    virtual HRESULT Reserved13() = 0;
    virtual HRESULT Reserved14() = 0;
    virtual HRESULT Reserved15() = 0;
    virtual HRESULT Reserved16() = 0;
    virtual HRESULT Reserved17() = 0;
    // entry 18, member 12: the placement (a DGMMatrix) from the upper-left and lower-right corners.
    virtual HRESULT raw_PlacementFromCorners(double upperLeftX, double upperLeftY, double lowerRightX,
                                             double lowerRightY, IDispatch** placement, VARIANT options) = 0;
    virtual HRESULT Reserved19() = 0;
    virtual HRESULT Reserved20() = 0;
    // entry 21, member 15: the placement from the image (its world file) alone.
    virtual HRESULT raw_PlacementFromImage(IDispatch** placement, VARIANT options) = 0;

protected:
    ~DGMRasterPropertiesService() = default;
};

// "GMCmdSupt.FilterDialog": the modal dialog in which the user writes an attribute filter for a
// table of a connection. Show returns when the user closed it; Filter is then the text the
// user confirmed, or the one it was given when the user cancelled.
struct DGMFilterDialog : IDispatch {
    QZ_INTERFACE(DGMFilterDialog, IDispatch, "{7C2E9B14-3A6F-4D81-B5E2-0F9D4C8A1E63}");
    QZ_DISPATCH(DGMFilterDialog);
    virtual HRESULT get_Connection(IDispatch** connection) = 0;   // entry 7: the DGMConnection
    virtual HRESULT putref_Connection(IDispatch* connection) = 0; // entry 8
    virtual HRESULT get_Table(BSTR* value) = 0;                   // entry 9
    virtual HRESULT put_Table(BSTR value) = 0;                    // entry 10
    virtual HRESULT get_Filter(BSTR* value) = 0;                  // entry 11
    virtual HRESULT put_Filter(BSTR value) = 0;                   // entry 12
    virtual HRESULT raw_Show() = 0;                               // entry 13

protected:
    ~DGMFilterDialog() = default;
};

// The host's command that a native-query page notifies of the user's changes
// (AddToCallbackList); the page calls Change late-bound, without arguments.
struct DGMPageCallback : IDispatch {
    QZ_INTERFACE(DGMPageCallback, IDispatch, "{A3D58E27-6C14-4B9F-8E71-2F0C9B5D4A16}");
    QZ_DISPATCH(DGMPageCallback);
    virtual HRESULT raw_Change() = 0; // entry 7

protected:
    ~DGMPageCallback() = default;
};

} // namespace qz::gmapi
