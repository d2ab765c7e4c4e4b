/*
 * Turns a geometry blob into rows of the layer's _SDOGEOM table and writes them under one key.
 * Zerleger walks the blob depth first: it gives each element a number used as SDO_ESEQ, packs the
 * element's kind and its parent's number into GDO_ATTRIBUTES, and emits header, point and vertex
 * rows in the order they are written. TBlobWriterSDO prepares its three insert commands and its
 * delete on first use, for the current session and layer; changing either drops them, so the next
 * use prepares them again. Write builds every row first, then deletes the key's old rows and
 * inserts the new ones inside a savepoint.
 */
#include "backends/oracle/geometry/BlobWriterSDO.h"

#include "backends/oracle/geometry/BlobIndex.h"
#include "backends/oracle/geometry/OracleNamen.h"
#include "backends/oracle/geometry/SDOGeometryFormat.h"
#include "backends/oracle/geometry/SDOZeilen.h"
#include "foundation/blob/GeometryBlob.h"
#include "foundation/blob/GeometryBlobReader.h"
#include "foundation/geom/WinkelDrehen.h"
#include "foundation/io/LoaderStruktur.h"
#include "platform/ole/values/Variant.h"

#include <cmath>

namespace qz {

namespace {

namespace Art = GDOAttributArt;

namespace ETyp {
// Header rows belong to collections, composites and boundaries. Ring is used for polygons only,
// since a composite polygon's pieces are written as lines.
constexpr int32_t Kopf = 0;
constexpr int32_t Punkt = 1;
constexpr int32_t Linie = 2;
constexpr int32_t Ring = 3;
} // namespace ETyp

// Element numbers must stay within 16 bits because Attribute keeps only the low 16 bits of a
// parent's number.
constexpr int32_t kMaxESEQ = 65535;
// Vertices per row, matching SDO_X1/SDO_Y1 to SDO_X8/SDO_Y8.
constexpr std::size_t kPaare = 8;

// A NaN or infinite coordinate, angle or radius stops the whole conversion before any row is
// written.
double Endlich(double v) {
    if (!std::isfinite(v)) throw ESDOGeometry(kSDOUngueltigeKoordinate);
    return v;
}

// One walk over a blob, the rows in the order they are written.
class Zerleger {
public:
    std::vector<TSDOZeile> Zeilen;

    // What a member must be, as the row reader reads it back (and the blob reader of the
    // stores takes it): the pieces of a composite are lines and arcs, a boundary's rings areas.
    enum class Glied { Beliebig, Linienstueck, Ring };

    // A member of the wrong kind raises kUngueltigerGeometrietyp: composite lines and polygons
    // take only lines, polylines and arcs, and a boundary takes only polygons, composite polygons
    // and rectangles. After an element's rows are made, its number is used up. For a collection of
    // two points, the header gets ESEQ 0 and the points get 1 and 2, both with parent 0.
    void Element(GeometryBlobReader& r, int32_t parent, Glied glied = Glied::Beliebig) {
        const BlobGeometryType typ = r.ReadType();
        const bool linie = typ == BlobGeometryType::Line || typ == BlobGeometryType::Polyline ||
                           typ == BlobGeometryType::Arc;
        const bool ring = typ == BlobGeometryType::Polygon || typ == BlobGeometryType::CompositePolygon ||
                          typ == BlobGeometryType::Rectangle;
        if ((glied == Glied::Linienstueck && !linie) || (glied == Glied::Ring && !ring))
            throw EGeometryBlob(kUngueltigerGeometrietyp);
        switch (typ) {
        case BlobGeometryType::Polygon: Vertices(r, Art::Ring, ETyp::Ring, parent); break;
        case BlobGeometryType::Polyline: Vertices(r, Art::Linie, ETyp::Linie, parent); break;
        case BlobGeometryType::Line: Linie(r, parent); break;
        case BlobGeometryType::Arc: Bogen(r, parent); break;
        case BlobGeometryType::Point: {
            const XYZ p = r.ReadXYZ();
            Punkt(Art::Punkt, parent, p, 0.0);
            break;
        }
        case BlobGeometryType::OrientedPoint: {
            const XYZ p = r.ReadXYZ();
            const XYZ o = r.ReadXYZ();
            // The angle of (i, j) counter-clockwise from the X axis, 90 degrees for (0, j >= 0).
            const double winkel = Richtungswinkel({0.0, 0.0}, {Endlich(o.X), Endlich(o.Y)});
            // The angle comes in degrees and is stored in radians.
            Punkt(Art::Punkt, parent, p, GradToRad(winkel));
            break;
        }
        case BlobGeometryType::TextPoint: Textpunkt(r, parent); break;
        case BlobGeometryType::Collection: Kopf(r, Art::Sammlung, parent); break;
        case BlobGeometryType::CompositePolyline:
            Kopf(r, Art::VerbundLinie, parent, Glied::Linienstueck);
            break;
        case BlobGeometryType::CompositePolygon:
            Kopf(r, Art::VerbundRing, parent, Glied::Linienstueck);
            break;
        case BlobGeometryType::Boundary: Umring(r, parent); break;
        // Rectangles and rasters give no rows but still use up an element number.
        case BlobGeometryType::Rectangle:
        case BlobGeometryType::Raster: break;
        }
        ++FZaehler;
    }

private:
    // The current counter serves as ESEQ; beyond 65535 the blob is refused with kZuVieleElemente.
    int32_t Nummer() const {
        if (FZaehler > kMaxESEQ) throw Exception(kZuVieleElemente);
        return FZaehler;
    }

    // The kind goes in the high half and the parent's number in the low 16 bits; kind 3 under
    // parent 5 gives 3 << 16 | 5 = 196613.
    static int32_t Attribute(int32_t art, int32_t parent) { return art << 16 | (parent & 0xFFFF); }

    TSDOZeile& Neu(TSDOZeile::Anweisung insert, int32_t etype, int32_t seq) {
        TSDOZeile& z = Zeilen.emplace_back();
        z.Insert = insert;
        z.ESEQ = Nummer();
        z.SEQ = seq;
        z.ETYPE = etype;
        return z;
    }

    // Vertex k fills slots 2k and 2k+1 of XY; Z is dropped.
    void Paar(TSDOZeile& z, std::size_t k, const XYZ& p) {
        z.XY[2 * k] = Endlich(p.X);
        z.XY[2 * k + 1] = Endlich(p.Y);
    }

    // Eight vertices to a row; each further row repeats the last vertex of the row before.
    void Vertices(GeometryBlobReader& r, int32_t art, int32_t etype, int32_t parent) {
        const int32_t n = r.ReadCount(kXYZBytes);
        XYZ letzter;
        int32_t seq = 0;
        // Only the first row carries the attributes. With ten vertices, row SEQ 0 holds vertices 1
        // to 8, and row SEQ 1 holds vertex 8 again, then 9 and 10. With no vertices, no row is
        // made.
        for (int32_t i = 0; i < n; ++seq) {
            TSDOZeile& z = Neu(TSDOZeile::Anweisung::Vertices, etype, seq);
            std::size_t k = 0;
            if (seq == 0) {
                z.Attributes = Attribute(art, parent);
            } else {
                Paar(z, 0, letzter);
                k = 1;
            }
            for (; k < kPaare && i < n; ++k, ++i) {
                letzter = r.ReadXYZ();
                Paar(z, k, letzter);
            }
        }
    }

    // Six numbers, or seven from producers that write one more: the member's byte count
    // holds whichever it is.
    void Linie(GeometryBlobReader& r, int32_t parent) {
        const XYZ a = r.ReadXYZ();
        const XYZ e = r.ReadXYZ();
        TSDOZeile& z = Neu(TSDOZeile::Anweisung::Vertices, ETyp::Linie, 0);
        z.Attributes = Attribute(Art::Linie, parent);
        Paar(z, 0, a);
        Paar(z, 1, e);
    }

    // The arc keeps its start and end points, its radius and only the sign of the normal's Z, as
    // Normal3. A normal with Z -0.3 gives -1 and Z 0 gives 1, while Normal1 and Normal2 are 0.
    void Bogen(GeometryBlobReader& r, int32_t parent) {
        const XYZ a = r.ReadXYZ();
        const XYZ e = r.ReadXYZ();
        const XYZ normale = r.ReadXYZ();
        const double radius = r.ReadDouble();
        TSDOZeile& z = Neu(TSDOZeile::Anweisung::Vertices, ETyp::Linie, 0);
        z.Attributes = Attribute(Art::Bogen, parent);
        z.Normal1 = 0.0;
        z.Normal2 = 0.0;
        z.Normal3 = Endlich(normale.Z) >= 0.0 ? 1.0 : -1.0;
        z.Radius = Endlich(radius);
        Paar(z, 0, a);
        Paar(z, 1, e);
    }

    // The orientation is in radians. Einfuegen binds only orientation, X1 and Y1 for point rows,
    // so every other value column stays NULL.
    void Punkt(int32_t art, int32_t parent, const XYZ& p, double orientierung) {
        TSDOZeile& z = Neu(TSDOZeile::Anweisung::Punkt, ETyp::Punkt, 0);
        z.Attributes = Attribute(art, parent);
        z.Orientation = Endlich(orientierung);
        Paar(z, 0, p);
    }

    // The point and its rotation; the normal, the format and the text are read past.
    void Textpunkt(GeometryBlobReader& r, int32_t parent) {
        const XYZ p = r.ReadXYZ();
        const double drehung = r.ReadDouble();
        r.Skip(3 * 8);
        uint8_t format[4];
        for (uint8_t& f : format) f = r.ReadByte();
        if (!r.AtEnd()) {
            // The text length counts 2-byte units when the format byte's encoding measures length
            // in characters, and single bytes otherwise; when nothing follows the format bytes, no
            // length is read.
            const std::size_t einheit = TextKodierungFuer(format[2]).LaengeInZeichen ? 2 : 1;
            const int32_t laenge = r.ReadCount(einheit);
            r.Skip(static_cast<std::size_t>(laenge) * einheit);
        }
        Punkt(Art::Textpunkt, parent, p, GradToRad(Endlich(drehung)));
    }

    // A header row and its members; without member rows, no rows at all.
    void Kopf(GeometryBlobReader& r, int32_t art, int32_t parent, Glied glied = Glied::Beliebig) {
        // The header's number is taken after its row is made, so its members name it as parent. A
        // header whose members gave no rows is taken back, though its number stays used.
        const std::size_t kopf = Zeilen.size();
        TSDOZeile& z = Neu(TSDOZeile::Anweisung::Kopf, ETyp::Kopf, 0);
        z.Attributes = Attribute(art, parent);
        const int32_t nummer = FZaehler++;
        const int32_t n = r.ReadCount(4);
        for (int32_t i = 0; i < n; ++i) {
            GeometryBlobReader m = r.ReadMember();
            if (!m.AtEnd()) Element(m, nummer, glied);
        }
        if (Zeilen.size() == kopf + 1) Zeilen.pop_back();
    }

    // The boundary's header, its exterior, the header of its holes (kept without holes) and
    // the holes; nothing at all when the exterior gives no rows.
    void Umring(GeometryBlobReader& r, int32_t parent) {
        // The exterior member is read before the header row is made. The holes header takes the
        // boundary's number as parent, and the holes take the holes header's number; an empty
        // holes member still leaves that header in place.
        const std::size_t kopf = Zeilen.size();
        GeometryBlobReader aussen = r.ReadMember();
        TSDOZeile& z = Neu(TSDOZeile::Anweisung::Kopf, ETyp::Kopf, 0);
        z.Attributes = Attribute(Art::Umring, parent);
        const int32_t nummer = FZaehler++;
        if (!aussen.AtEnd()) Element(aussen, nummer, Glied::Ring);
        if (Zeilen.size() == kopf + 1) {
            Zeilen.pop_back();
            return;
        }
        GeometryBlobReader loecher = r.ReadMember();
        TSDOZeile& k = Neu(TSDOZeile::Anweisung::Kopf, ETyp::Kopf, 0);
        k.Attributes = Attribute(Art::Sammlung, nummer);
        const int32_t lochKopf = FZaehler++;
        if (loecher.AtEnd()) return;
        loecher.Skip(kGuidBytes); // the holes collection's GUID, not checked
        const int32_t n = loecher.ReadCount(4);
        for (int32_t i = 0; i < n; ++i) {
            GeometryBlobReader m = loecher.ReadMember();
            if (!m.AtEnd()) Element(m, lochKopf, Glied::Ring);
        }
    }

    int32_t FZaehler = 0;
};

} // namespace

// The top element has parent 0. A blob the walk refuses throws before any row is returned.
std::vector<TSDOZeile> SDOZeilenAusBlob(std::string_view Blob) {
    GeometryBlobReader r(Blob);
    Zerleger z;
    z.Element(r, 0);
    return std::move(z.Zeilen);
}

TBlobWriterSDO::TBlobWriterSDO() = default;
TBlobWriterSDO::~TBlobWriterSDO() = default;

// Prepared commands belong to the old session, so all four are dropped.
void TBlobWriterSDO::SetSession(dac::Connection* Value) {
    FSession = Value;
    FInsert.reset();
    FInsertPunkt.reset();
    FInsertKennung.reset();
    FDelete.reset();
}

// Passing the same session again drops the commands whose SQL names the old layer's table.
void TBlobWriterSDO::SetLayer(const std::string& Value) {
    FLayer = Value;
    SetSession(FSession);
}

std::string TBlobWriterSDO::Tabelle() const {
    return OracleTabellenname(FLayer + "_SDOGEOM");
}

// The SQL is fixed when the command is first made, and later calls with other text get the command
// as it was prepared. Without a session, an exception is raised.
dac::SqlCommand& TBlobWriterSDO::Befehl(std::unique_ptr<dac::SqlCommand>& Befehl, const std::string& Sql) {
    if (!Befehl) {
        if (!FSession) throw Exception("TBlobWriterSDO: keine Session");
        Befehl = std::make_unique<dac::SqlCommand>(*FSession);
        Befehl->SQL().SetText(Sql);
        Befehl->Prepare();
    }
    return *Befehl;
}

void TBlobWriterSDO::Einfuegen(const TSDOZeile& Zeile) {
    dac::SqlCommand* befehl = nullptr;
    // Header rows bind 5 parameters, point rows 11 and vertex rows 25.
    switch (Zeile.Insert) {
    case TSDOZeile::Anweisung::Kopf:
        befehl = &Befehl(FInsertKennung, "Insert into " + Tabelle() + " " +
                                             "(SDO_GID,SDO_ESEQ,SDO_SEQ,SDO_ETYPE,GDO_ATTRIBUTES) " +
                                             "VALUES(:1,:2,:3,:4,:5)");
        break;
    case TSDOZeile::Anweisung::Punkt:
        befehl =
            &Befehl(FInsertPunkt, "Insert into " + Tabelle() + " " + "(SDO_GID,SDO_ESEQ,SDO_SEQ,SDO_ETYPE," +
                                      "GDO_ATTRIBUTES,GDO_NORMAL1,GDO_NORMAL2,GDO_NORMAL3," +
                                      "SDO_ORIENTATION,SDO_X1,SDO_Y1) " + "VALUES" +
                                      "(:1,:2,:3,:4,:5,:6,:7,:8,:9,:10,:11)");
        break;
    case TSDOZeile::Anweisung::Vertices:
        befehl = &Befehl(FInsert, "Insert into " + Tabelle() + " " + "(SDO_GID,SDO_ESEQ,SDO_SEQ,SDO_ETYPE," +
                                      "GDO_ATTRIBUTES,GDO_NORMAL1,GDO_NORMAL2,GDO_NORMAL3,GDO_RADIUS," +
                                      "SDO_X1,SDO_Y1,SDO_X2,SDO_Y2,SDO_X3,SDO_Y3,SDO_X4,SDO_Y4," +
                                      "SDO_X5,SDO_Y5,SDO_X6,SDO_Y6,SDO_X7,SDO_Y7,SDO_X8,SDO_Y8)" + "VALUES" +
                                      "(:1,:2,:3,:4,:5,:6,:7,:8,:9," + ":10,:11,:12,:13,:14,:15,:16,:17," +
                                      ":18,:19,:20,:21,:22,:23,:24,:25)");
        break;
    }
    dac::ParamList& p = befehl->Params();
    // Columns not assigned stay NULL.
    for (std::size_t i = 0; i < p.Count(); ++i) p.Items(i).Clear();
    // An absent optional value leaves its parameter NULL.
    const auto zahl = [&](std::size_t i, const std::optional<double>& v) {
        if (v) p.Items(i).SetAsFloat(*v);
    };
    // Every row of one Write carries the key set there.
    p.Items(0).SetAsLargeInt(FGID);
    p.Items(1).SetAsInteger(Zeile.ESEQ);
    p.Items(2).SetAsInteger(Zeile.SEQ);
    p.Items(3).SetAsInteger(Zeile.ETYPE);
    if (Zeile.Attributes) p.Items(4).SetAsInteger(*Zeile.Attributes);
    // For point rows, index 8 is SDO_ORIENTATION and 9 and 10 are X1 and Y1. For vertex rows, 5 to
    // 7 are the normals, 8 is the radius, and XY fills the parameters from index 9 on.
    if (Zeile.Insert == TSDOZeile::Anweisung::Punkt) {
        zahl(8, Zeile.Orientation);
        zahl(9, Zeile.XY[0]);
        zahl(10, Zeile.XY[1]);
    } else if (Zeile.Insert == TSDOZeile::Anweisung::Vertices) {
        zahl(5, Zeile.Normal1);
        zahl(6, Zeile.Normal2);
        zahl(7, Zeile.Normal3);
        zahl(8, Zeile.Radius);
        for (std::size_t k = 0; k < Zeile.XY.size(); ++k) zahl(9 + k, Zeile.XY[k]);
    }
    befehl->Execute();
}

// The key is checked against the 32-bit range before anything else, so an oversized key is refused
// even with a null blob. A null or empty variant deletes the key's rows, and anything that is not
// a byte array raises cKeinByteArray.
void TBlobWriterSDO::Write(const VARIANT& GeometryBlob, int64_t GID) {
    if (!GidAls32Bit(GID)) throw Exception(kSchluesselZuGross);
    if (GeometryBlob.vt == VT_NULL || GeometryBlob.vt == VT_EMPTY) return Delete(GID);
    std::string blob;
    if (!ole::VariantToBytes(GeometryBlob, blob)) throw Exception(cKeinByteArray);
    // Every row is made before anything is deleted, so a refused blob keeps the old rows.
    const std::vector<TSDOZeile> zeilen = SDOZeilenAusBlob(blob);
    FGID = GID;
    dac::SqlCommand& loeschen = Befehl(FDelete, "Delete from " + Tabelle() + " WHERE SDO_GID = :1");
    // On any failure, the delete and the inserts made so far are rolled back to the savepoint. The
    // savepoint is released on both paths before the exception goes on.
    FSession->Savepoint("SDOGEOM");
    try {
        loeschen.Params().Items(0).SetAsLargeInt(GID);
        loeschen.Execute();
        for (const TSDOZeile& z : zeilen) Einfuegen(z);
    } catch (...) {
        FSession->RollbackToSavepoint("SDOGEOM");
        FSession->ReleaseSavepoint("SDOGEOM");
        throw;
    }
    FSession->ReleaseSavepoint("SDOGEOM");
}

// Runs the same prepared delete as Write, without a savepoint.
void TBlobWriterSDO::Delete(int64_t GID) {
    if (!GidAls32Bit(GID)) throw Exception(kSchluesselZuGross);
    dac::SqlCommand& loeschen = Befehl(FDelete, "Delete from " + Tabelle() + " WHERE SDO_GID = :1");
    loeschen.Params().Items(0).SetAsLargeInt(GID);
    loeschen.Execute();
}

} // namespace qz
