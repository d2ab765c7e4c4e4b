#pragma once
// TSpatialWriterStruktur and its subclasses build an SDO_GEOMETRY (layout in
// SDOGeometryFormat.h) from the geometry stores, one kind of geometry per class: oriented
// points, text points, polylines, areas, rasters. The records that follow the first with
// the same positive UserFlag are written with it as one multi-geometry.
//
// SDO_GTYPE has a dimension of 2, plus one for Z and one for M; with M the L digit names
// the measure's position, the last one (2001, 3001 with Z, 3301 with M, 4401 with both).
// Each vertex carries X, Y, then Z and M as written; a Z or M of -1e40 is a NULL ordinate.
// Lines and rings with arcs are compound elements whose arc pieces carry the middle vertex
// of their arc; a line that is one arc is the arc element alone. Exterior rings run
// counter-clockwise and holes clockwise (with CheckDrehung). A raster is its own element
// (0, 6002) and the ring of its corners.
//
// A value is built apart and handed over whole: one that holds a NaN or infinite number or
// more than 1048576 ordinates is refused (ESDOGeometry) and the object written into stays
// as it was, as does a row whose own UPDATE would carry it.
//
// The own-UPDATE classes (TSpatialWriterStruktur...) write the value of one key with their
// own prepared UPDATE on the session, together with the length, area, rotation and text
// columns they are given names for.
#include "backends/oracle/geometry/OracleWriterStruktur.h"
#include "foundation/stores/StrukturEintraege.h"
#include "platform/dac/DataSet.h"
#include "platform/dac/Query.h"
#include "platform/dac/SqlCommand.h"
#include "platform/dac/values/DbValue.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace qz {

class TSpatialWriterStruktur : public TOracleWriterStruktur {
public:
    TSpatialWriterStruktur();
    ~TSpatialWriterStruktur() override;

    // Writes the geometry that starts at record Index of the kind's store into GeomField:
    // a new MDSYS.SDO_GEOMETRY when it is null, else the same object with its gtype,
    // point and arrays replaced (SDO_SRID is set when the SRID is known, else left).
    virtual void WriteGeometry(std::shared_ptr<dac::ObjectValue>& GeomField, int32_t Index);
    // Base: into the object field GeomFieldName of Query's current row (nothing without
    // a Query). The own-UPDATE classes: their UPDATE for Key (and Key2).
    void Write(int32_t ArrayIndex, int32_t Key, int32_t Key2) override;
    void SetSession(dac::Connection* Value) override;
    // The UPDATE of the geometry, area and length columns by key.
    virtual void PrepareUpdate();

    dac::DataSet* Query() const { return FQuery; }
    void SetQuery(dac::DataSet* Value) { FQuery = Value; }
    // Of the last oriented point or text written: its rotation in degrees, and the text.
    double Rotation() const { return FRotation; }
    const std::string& Text() const { return FText; }
    // SDO_GTYPE of the last value written.
    int32_t GType() const { return FGType; }
    // The UPDATE as prepared; empty before.
    std::string UpdateSQL() const;

protected:
    // The kind's part of WriteGeometry; the base raises EAbstractError.
    virtual void SchreibeArt(int32_t Index);
    // Executes the own UPDATE for Key and Key2 with the value of record ArrayIndex.
    void SchreibeMitUpdate(int32_t ArrayIndex, int32_t Key, int32_t Key2);

    // The value being built.
    void Tripel(int32_t Typ, int32_t Interpretation);
    void Ordinate(double Wert) { FOrdinaten.emplace_back(Wert); }
    void Vertex(double X, double Y, double Z, double M);
    // A point of the point store with M, or the point's own M when M is -1e40.
    void VertexPunkt(int32_t PunktIndex, double M);
    void SetzeSDOPunkt(const TPunktArrayPunkt& Punkt);
    // Vertex records Anfang..Ende of the vertex table in use, every one as a vertex.
    void EinfacheFolge(int32_t Anfang, int32_t Ende);
    // The same as line pieces, straight ones and arcs (with their middle vertex); the
    // number of pieces.
    int32_t VerbundFolge(int32_t Anfang, int32_t Ende);
    // A line or ring of the vertex records Anfang..Ende: with arcs the compound element
    // (Verbundtyp, pieces), else the element (Typ, 1).
    void Kette(int32_t Anfang, int32_t Ende, bool HatArc, int32_t Typ, int32_t Verbundtyp);
    void SetzeArt(int32_t Art) { FGType += Art; }
    // The start of a point kind: the run of records of Tab from Index written as one value
    // (a record out of the table refused); one record is a point with its SDO_POINT, more a
    // multipoint. The run's last record.
    template <class Eintrag, class Tabelle> int32_t PunktGruppe(const Tabelle* Tab, int32_t Index);

    std::unique_ptr<dac::SqlCommand> FUpdate;
    dac::DataSet* FQuery = nullptr;
    int32_t FGType = 0;
    std::unique_ptr<dac::Query> FSelectSRID;
    double FRotation = 0.0;
    std::string FText;

private:
    void StelleSRIDFest();
    void Beginne();
    // The value built, checked, into GeomField.
    void Uebernimm(std::shared_ptr<dac::ObjectValue>& GeomField);

    dac::ObjectValue::NumberArray FElemInfo;
    dac::ObjectValue::NumberArray FOrdinaten;
    bool FHatPunkt = false;
    TPunktArrayPunkt FPunkt;
};

class TStrukturToSpatialOrientedPoint : public TSpatialWriterStruktur {
protected:
    void SchreibeArt(int32_t Index) override;
};

class TStrukturToSpatialText : public TSpatialWriterStruktur {
protected:
    void SchreibeArt(int32_t Index) override;
};

class TStrukturToSpatialPolyline : public TSpatialWriterStruktur {
protected:
    void SchreibeArt(int32_t Index) override;
};

class TStrukturToSpatialPoly : public TSpatialWriterStruktur {
protected:
    void SchreibeArt(int32_t Index) override;
};

class TStrukturToSpatialRaster : public TSpatialWriterStruktur {
protected:
    void SchreibeArt(int32_t Index) override;
};

// The rotation column beside the geometry.
class TSpatialWriterStrukturOrientedPoint : public TStrukturToSpatialOrientedPoint {
public:
    void Write(int32_t ArrayIndex, int32_t Key, int32_t Key2) override;
    void PrepareUpdate() override;
};

// The rotation and text columns beside the geometry.
class TSpatialWriterStrukturText : public TStrukturToSpatialText {
public:
    void Write(int32_t ArrayIndex, int32_t Key, int32_t Key2) override;
    void PrepareUpdate() override;
};

class TSpatialWriterStrukturPolyline : public TStrukturToSpatialPolyline {
public:
    void Write(int32_t ArrayIndex, int32_t Key, int32_t Key2) override;
};

class TSpatialWriterStrukturPoly : public TStrukturToSpatialPoly {
public:
    void Write(int32_t ArrayIndex, int32_t Key, int32_t Key2) override;
};

class TSpatialWriterStrukturRaster : public TStrukturToSpatialRaster {
public:
    void Write(int32_t ArrayIndex, int32_t Key, int32_t Key2) override;
};

} // namespace qz
