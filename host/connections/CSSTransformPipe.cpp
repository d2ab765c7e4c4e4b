/*
 * Each setter stores its value and drops the cached transform. `Resolve` rebuilds the transform
 * the first time output is requested or a geometry value is shown, and it is reused until a
 * setting changes. `ShownValue` decodes the geometry blob of the named field, applies the
 * transform and encodes the result again. Values of other fields pass through unchanged.
 */
#include "host/connections/CSSTransformPipe.h"

#include "foundation/blob/GeometryBlobReader.h"
#include "foundation/blob/GeometryBlobWriter.h"
#include "foundation/util/StringDatei.h"
#include "foundation/util/Variants_QZ.h"
#include "platform/gdo/GField.h"

namespace qz::host {

namespace {
constexpr std::string_view kSource = gmapi::kCSSTransformPipe;
} // namespace

void TCSSTransformPipe::SettingsChanged() {
    // Dropping the transform forces the next request to resolve again with the new settings; the
    // pipe's inputs are then reported as changed.
    transform_.reset();
    InputsChanged();
}

// The three settings are checked in order (input, manager, field). The transform goes from the
// EPSG code of the field to the EPSG code of the manager.
std::shared_ptr<const CoordTransform> TCSSTransformPipe::Resolve() {
    if (!input_) throw Exception("the transform pipe has no input recordset");
    if (!manager_) throw Exception("the transform pipe has no coordinate-system manager");
    if (geometryField_.empty()) throw Exception("the transform pipe has no geometry field");
    ole::ComPtr<gdo::GFields> fields;
    ole::OleCheck(input_->get_GFields(fields.out()));
    if (!fields) throw Exception("the input recordset has no fields");
    ole::ComPtr<gdo::GField> field;
    // A failed lookup and a null field are both reported as a missing field.
    if (FAILED(fields->get_Item(ole::Variant::FromString(geometryField_), field.out())) || !field)
        throw Exception("the input recordset has no field \"" + geometryField_ + "\"");
    return std::make_shared<const CoordTransform>(EpsgCodeOfField(field.get()),
                                                  EpsgCodeOfManager(manager_.get()));
}

ole::Variant TCSSTransformPipe::ShownValue(const std::string& field, ole::Variant value) {
    // The field name is compared without regard to case.
    if (!IstGleichOhneCase(field, geometryField_)) return value;
    if (!transform_) transform_ = Resolve();
    // With an identity transform the value is returned as it is, and the blob is not decoded.
    if (transform_->IsIdentity()) return value;
    std::string bytes;
    const VARIANT& v = value;
    // This test comes after `Resolve`, so an unplaceable setup fails even for an Empty or Null
    // geometry.
    if (v.vt == VT_EMPTY || v.vt == VT_NULL) return value;
    if (!ole::VariantToBytes(value, bytes)) throw Exception("the geometry field holds no byte array");
    BlobGeometry geometry = DecodeGeometryBlob(bytes);
    transform_->Apply(geometry);
    return StringAlsVarByteArray(EncodeGeometryBlob(geometry));
}

HRESULT TCSSTransformPipe::get_OutputRecordset(gdo::GRecordset** recordset) {
    return HostCall(kSource, [&] {
        // Resolving here, before the output is handed out, makes this getter fail with the reason
        // when the field or manager cannot be placed.
        if (!transform_) transform_ = Resolve();
        HandOut(Output(kSource, static_cast<gmapi::CSSTransformPipe*>(this)), recordset);
    });
}
HRESULT TCSSTransformPipe::get_InputRecordset(gdo::GRecordset** recordset) {
    return HostCall(kSource, [&] { HandOut(input_, recordset); });
}
HRESULT TCSSTransformPipe::putref_InputRecordset(gdo::GRecordset* recordset) {
    return HostCall(kSource, [&] {
        // A null recordset clears the input, and the next `Resolve` then throws.
        input_ = ole::ComPtr<gdo::GRecordset>(recordset);
        SettingsChanged();
    });
}
HRESULT TCSSTransformPipe::get_InputGeometryFieldName(BSTR* value) {
    return HostCall(kSource, [&] { HandOutText(geometryField_, value); });
}
HRESULT TCSSTransformPipe::put_InputGeometryFieldName(BSTR value) {
    return HostCall(kSource, [&] {
        geometryField_ = ole::Utf8FromBstr(value);
        SettingsChanged();
    });
}
HRESULT TCSSTransformPipe::get_CoordSystemsMgr(IDispatch** manager) {
    return HostCall(kSource, [&] { HandOut(manager_, manager); });
}
HRESULT TCSSTransformPipe::putref_CoordSystemsMgr(IDispatch* manager) {
    return HostCall(kSource, [&] {
        manager_ = ole::ComPtr<IDispatch>(manager);
        SettingsChanged();
    });
}

} // namespace qz::host
