#pragma once
// A geometry field's value (a GeoMedia geometry blob, which a data server hands out as a byte
// array) as ISO WKB and as ISO WKT, written as GDAL writes them: the reader and writers the
// host uses itself (gmhost read), in the client library libqzclient:
//
//   find_package(QZ 1 REQUIRED)  ...  target_link_libraries(my-client PRIVATE QZ::client)
//   c++ -std=c++20 my-client.cpp $(pkg-config --cflags --libs qz-client)
//
// A blob holds no M and always a Z: whether the text has them is the field's word, its
// extended properties WRITEZ and WRITEM for the value read (a GeoPackage column may leave Z to
// each value). Rings come as the geometry stores keep them: exterior rings counter-clockwise,
// holes clockwise. One object serves value after value; it is not to be shared between threads.
#include "platform/ole/values/Variant.h"

#include <memory>
#include <string>

namespace qz::client {

struct GeometryShape {
    LONG gdoType = 3; // the field's SubType, the GDO geometry type (3: any spatial)
    bool z = false;   // the value has Z: the field's WRITEZ
    bool m = false;   // the value has M: the field's WRITEM (written as 0: a blob has none)
};

class GeometryText {
public:
    GeometryText();
    ~GeometryText();
    GeometryText(GeometryText&&) noexcept;
    GeometryText& operator=(GeometryText&&) noexcept;
    GeometryText(const GeometryText&) = delete;
    GeometryText& operator=(const GeometryText&) = delete;

    // The ISO WKT of a field value: "" for Null; for Empty (the data server's empty geometry)
    // the empty geometry of the shape's type ("POINT Z EMPTY"). Raises std::runtime_error for a
    // value that is no geometry blob.
    std::string Wkt(const VARIANT& value, const GeometryShape& shape);
    // The ISO WKB (little-endian) of a field value: no bytes for Null, for Empty and for a blob
    // that holds no part. Raises as Wkt does.
    std::string Wkb(const VARIANT& value, const GeometryShape& shape);

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

} // namespace qz::client
