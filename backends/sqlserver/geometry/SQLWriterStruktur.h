#pragma once
// TStrukturToSQL and its subclasses write the geometry stores as SQL Server's own
// serialisation (layout in SQLGeometryFormat.h): a point or text point in the single
// point form, a straight two-point line in the single segment form, everything else in
// the general form with its point, Z, M, figure and shape lists, and a segment list
// (version 2) when arcs are written as arcs rather than as their stored vertices.
//
// The records that follow the first with the same positive UserFlag are written with it
// as one multi-geometry. A geometry with nothing to write becomes the empty shape of the
// writer's kind. The "valid" property bit is set only for a version-1 value that GEOS
// finds valid (see SQLGeometryValidity.h).
//
// The side values (orientation, text, rotation, text format, HatOrientation, HatText) belong to
// the value just written: every WriteGeometry starts them afresh.
#include "backends/sqlserver/geometry/SQLGeometryValidity.h"
#include "foundation/blob/GeometrieSpalte.h"
#include "foundation/io/WriterStruktur.h"
#include "platform/ole/values/Variant.h"
#include "platform/rtl/Exception.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qz {

class TStrukturToSQL : public TWriterStruktur {
public:
    TStrukturToSQL();

    // Serialises the geometry whose first store record is Index. Each subclass writes
    // its kind; the base raises EAbstractError.
    virtual void WriteGeometry(int32_t Index);

    // The current serialisation.
    std::string_view GetBuf() const { return std::string_view(FGeometry.data(), FOffset); }
    std::string GetBufAsBytes() const { return std::string(GetBuf()); }
    std::string GetBufAsString() const { return GetBufAsBytes(); }
    // A byte array with bounds 0 .. length - 1, Null when nothing was written.
    ole::Variant GetBufAsVariant() const;

    uint8_t Version() const { return FVersion; }
    double Orientation() const { return FOrientation; }
    const std::string& Text() const { return FText; }
    double Rotation() const { return FRotation; }
    int32_t Text_Format() const { return FText_Format; }
    // An oriented point set Orientation; a text point set Text, Rotation and Text_Format.
    bool HatOrientation() const { return FHatOrientation; }
    bool HatText() const { return FHatText; }

protected:
    // Starts a new value: lists, counts, flags, area, length and side values.
    void Reset();
    // The records from Index that are written as one geometry: Index itself and, with
    // DoCollection, the directly following ones with its UserFlag when that is positive
    // (for areas the following outer rings; holes in between are passed over).
    std::vector<int32_t> LaufOrientedPoints(int32_t Index) const;
    std::vector<int32_t> LaufTexte(int32_t Index) const;
    std::vector<int32_t> LaufPolylines(int32_t Index) const;
    std::vector<int32_t> LaufPolygone(int32_t Index) const;
    // Version 2 when a part of these runs has an arc that is not to be densified.
    void WaehleVersion(const std::vector<int32_t>& polylines, const std::vector<int32_t>& polygone);

    // Shapes into the lists, each under FCurParent.
    void SchreibeOrientedPoints(const std::vector<int32_t>& lauf);
    void SchreibePolylines(const std::vector<int32_t>& lauf);
    void SchreibePolygone(const std::vector<int32_t>& lauf);
    // Opens a shape of Typ; the result is its index.
    int32_t Shape(uint8_t Typ);
    // The lists as the general form, with the valid bit when checked.
    void SchreibeAllgemein();
    // The empty shape of Typ.
    void SchreibeLeer(uint8_t Typ);
    // The single point form of point store record PunktIndex.
    void SchreibeEinzelpunkt(int32_t PunktIndex);
    // The single segment form of polyline Index (two vertices).
    void SchreibeEinzelsegment(int32_t Index);
    // Nothing at all was loaded.
    bool AllesLeer() const;

    std::string FGeometry; // the output buffer; only grows
    std::size_t FOffset = 0;
    uint8_t FVersion = 1;
    int32_t FCurParent = -1;
    double FOrientation = 0.0;
    std::string FText;
    double FRotation = 0.0;
    int32_t FText_Format = 0;
    bool FHatOrientation = false;
    bool FHatText = false;

private:
    void Platz(std::size_t n);
    void Byte(uint8_t v);
    void Int32(int32_t v);
    void Double(double v);
    void Kopf(uint8_t Eigenschaften);
    void Punkt(double X, double Y, double Z, double M);
    // One figure of the vertices Anfang..Ende of FPunktTab, forward or from Ende down.
    void Figur(uint8_t Attribut, int32_t Anfang, int32_t Ende, bool Rueckwaerts, bool Segmente);
    bool MitBoegen(bool HatArc) const { return FVersion == 2 && HatArc && !FBogenAufl; }

    std::vector<double> FXY, FZ, FM;
    std::vector<SQLFigur> FFiguren;
    std::vector<SQLShape> FShapes;
    std::vector<uint8_t> FSegmente;
};

class TStrukturToSQLOrientedPoint : public TStrukturToSQL {
public:
    void WriteGeometry(int32_t Index) override;
};

class TStrukturToSQLTextPoint : public TStrukturToSQL {
public:
    void WriteGeometry(int32_t Index) override;
};

class TStrukturToSQLPolyline : public TStrukturToSQL {
public:
    void WriteGeometry(int32_t Index) override;
};

class TStrukturToSQLPolygon : public TStrukturToSQL {
public:
    void WriteGeometry(int32_t Index) override;
};

// The raster's footprint as a polygon; RasterFile is the image of the first raster record.
class TStrukturToSQLRaster : public TStrukturToSQLPolygon {
public:
    void WriteGeometry(int32_t Index) override;
};

// Points, polylines and areas of one value; two or three kinds make a geometry collection.
class TStrukturToSQLAny : public TStrukturToSQL {
public:
    void WriteGeometry(int32_t Index) override;
};

} // namespace qz
