#pragma once
// SDO_GEOMETRY values for the tests, built as the data-access layer hands them over, and
// reading one into a blob.
#include "backends/oracle/geometry/SDOGeometryFormat.h"
#include "backends/oracle/geometry/SpatialLoaderBlob.h"
#include "platform/dac/values/DbValue.h"
#include "platform/ole/values/SafeArray.h"

#include <cmath>
#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qz::test {

using Zahlen = dac::ObjectValue::NumberArray;
inline const std::optional<double> kNull = std::nullopt;

// A value: gtype, SDO_POINT (x, y, z; any of them NULL), the two arrays (absent: NULL).
struct SdoWert {
    std::optional<double> gtype;
    std::optional<Zahlen> punkt{};
    std::optional<Zahlen> elemInfo{};
    std::optional<Zahlen> ordinaten{};
    std::optional<int64_t> srid{};

    std::shared_ptr<dac::ObjectValue> Objekt() const {
        auto g = std::make_shared<dac::ObjectValue>(SDOName::Geometry);
        g->Set(SDOName::GType, gtype ? dac::DbValue::Float(*gtype) : dac::DbValue());
        g->Set(SDOName::SRID, srid ? dac::DbValue::Int(*srid) : dac::DbValue());
        if (punkt) {
            auto p = std::make_shared<dac::ObjectValue>(SDOName::PointType);
            const char* namen[] = {SDOName::X, SDOName::Y, SDOName::Z};
            for (std::size_t i = 0; i < 3; ++i) {
                const std::optional<double> v = i < punkt->size() ? (*punkt)[i] : std::nullopt;
                p->Set(namen[i], v ? dac::DbValue::Float(*v) : dac::DbValue());
            }
            g->Set(SDOName::Point, dac::DbValue::Object(std::move(p)));
        } else {
            g->Set(SDOName::Point, dac::DbValue());
        }
        if (elemInfo)
            g->SetArray(SDOName::ElemInfo, *elemInfo);
        else
            g->Set(SDOName::ElemInfo, dac::DbValue());
        if (ordinaten)
            g->SetArray(SDOName::Ordinates, *ordinaten);
        else
            g->Set(SDOName::Ordinates, dac::DbValue());
        return g;
    }
};

// The blob of one object; empty when it gives none. Raises what the reader raises.
inline std::string SdoZuBlob(const dac::ObjectValue* wert, int32_t wachstum = 16) {
    SAFEARRAY* a = SafeArrayCreateVector(VT_UI1, 0, 8);
    SafeArrayLock(a);
    struct Frei {
        SAFEARRAY* a;
        ~Frei() {
            SafeArrayUnlock(a);
            SafeArrayDestroy(a);
        }
    } frei{a};
    TSpatialToBlob leser;
    leser.SetGeomBuffer(a);
    leser.SetIncreaseSize(wachstum);
    int32_t offset = 0;
    int32_t groesse = 0;
    leser.LoadObject(wert, offset, groesse);
    return std::string(static_cast<const char*>(a->pvData), static_cast<std::size_t>(offset));
}

inline std::string SdoZuBlob(const SdoWert& w) {
    return SdoZuBlob(w.Objekt().get());
}

// The value's arrays as they are, for comparing what a writer wrote.
inline Zahlen ArrayVon(const dac::ObjectValue& g, const char* name) {
    const Zahlen* a = g.GetArray(name);
    return a ? *a : Zahlen{};
}

} // namespace qz::test
