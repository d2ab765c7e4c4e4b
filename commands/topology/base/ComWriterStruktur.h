#pragma once
// TComWriterStruktur: turns the geometry stores (points, polylines, areas, oriented points)
// into the host's geometry objects, which its geometry storage service can store into a
// geometry field. The counterpart of the geometry-object reader. The writer builds objects
// only: transforming them into the storage system and storing them is its callers' work.
//
// Every vertex keeps the Z of its point in the point store, so a geometry a command carries
// from one class to another, or writes back with vertices taken out, keeps its heights. M is
// not written: the host's geometry objects have no measures. A record's first part is written
// with the parts that follow it under the same positive UserFlag as one collection, unless
// DoCollection is switched off. Indexes are 1-based; an index beyond the store gives an
// unassigned result.
#include "foundation/io/WriterStruktur.h"
#include "platform/gmapi/Application.h"
#include "platform/ole/types/ComPtr.h"

#include <cstdint>
#include <string_view>

namespace qz {

class TComWriterStruktur : public TWriterStruktur {
public:
    TComWriterStruktur() = default;
    ~TComWriterStruktur() override;

    // Optional: objects are created through the application's CreateService when it is set,
    // else as COM objects by their ProgID.
    ole::ComPtr<gmapi::DGMApplication> FGeoMedia;

    // Attach a store: it also brings its vertex table, arc table and point store.
    using TWriterStruktur::SetPolyArray;
    using TWriterStruktur::SetPolylineArray;
    void SetPunktArray(TPunktArray* Value) { FPunktArray = Value; }
    void SetOrientedPointTab(TArray* Value) { FOrientedPointTab = Value; }

    using TWriterStruktur::Write;
    // The geometry object of the record Index and its collection, or null.
    virtual ole::ComPtr<IDispatch> Write(int32_t Index) = 0;

protected:
    // Takes the point store, vertex table and arc table from the attached area store, else
    // from the polyline store, where they are not set yet: a writer attached before the
    // store received its tables finds them at writing time.
    void ErgaenzeVerweise();

    ole::ComPtr<IDispatch> ErzeugeGeometrieObjekt(std::string_view progId);
    // One point object, reused for every vertex: the collection's add copies it.
    void FuegePunkteHinzu(IDispatch* points, int32_t Anfang, int32_t Ende);
    ole::ComPtr<IDispatch> BaueLinie(int32_t Anfang, int32_t Ende);
    ole::ComPtr<IDispatch> BaueFlaeche(int32_t Anfang, int32_t Ende);
    ole::ComPtr<IDispatch> BaueBogen(int32_t Anfang, int32_t Ende);
    // Runs of equal arc index, each a member: an arc, or a straight line ending where the
    // next run starts. A composite polygon with Ring, else a composite polyline.
    ole::ComPtr<IDispatch> BaueZusammengesetzt(int32_t Anfang, int32_t Ende, bool Ring);
    ole::ComPtr<IDispatch> BaueOrientiertenPunkt(const TPunktArrayPunkt& Punkt, double Winkel);
    // Adds Member at the 1-based Position of a collection, composite or holes collection.
    static void FuegeGliedHinzu(IDispatch* container, IDispatch* member, int32_t position);

    TPunktTabEintrag Vertex(int32_t Index) const;
    TPunktArrayPunkt PunktVonVertex(int32_t Index) const;
};

class TComWriterPolyline final : public TComWriterStruktur {
public:
    using TComWriterStruktur::Write;
    ole::ComPtr<IDispatch> Write(int32_t Index) override;

private:
    ole::ComPtr<IDispatch> BaueLinienteil(int32_t Index);
};

class TComWriterPoly final : public TComWriterStruktur {
public:
    using TComWriterStruktur::Write;
    ole::ComPtr<IDispatch> Write(int32_t Index) override;

private:
    ole::ComPtr<IDispatch> BaueRing(int32_t Index);
    ole::ComPtr<IDispatch> BaueRingMitLoechern(int32_t Index);
};

class TComWriterPoint final : public TComWriterStruktur {
public:
    using TComWriterStruktur::Write;
    ole::ComPtr<IDispatch> Write(int32_t Index) override;
};

} // namespace qz
