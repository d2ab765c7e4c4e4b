#include "client/GeometryText.h"

#include "host/geometry/GeometryText.h"

namespace qz::client {

namespace {

host::GeometryShape HostShape(const GeometryShape& shape) {
    return {shape.gdoType, shape.z, shape.m};
}

} // namespace

// The host's own reader and writers: a client prints what gmhost prints.
struct GeometryText::Parts {
    host::GeometryText text;
};

GeometryText::GeometryText() : parts_(std::make_unique<Parts>()) {}
GeometryText::~GeometryText() = default;
GeometryText::GeometryText(GeometryText&&) noexcept = default;
GeometryText& GeometryText::operator=(GeometryText&&) noexcept = default;

std::string GeometryText::Wkt(const VARIANT& value, const GeometryShape& shape) {
    return parts_->text.Text(value, HostShape(shape));
}

std::string GeometryText::Wkb(const VARIANT& value, const GeometryShape& shape) {
    return std::string(parts_->text.Wkb(value, HostShape(shape)));
}

} // namespace qz::client
