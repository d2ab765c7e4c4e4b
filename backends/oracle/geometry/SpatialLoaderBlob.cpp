/*
 * Turns Oracle SDO_GEOMETRY object values into geometry blobs and collects the blobs in one byte
 * array. LiesTripel reads SDO_ELEM_INFO into triples with a 0-based start and an ordinate count,
 * and Leser walks those triples by the GType's kind, writing each element as a member through a
 * GeometryBlobWriter. TSpatialToBlob::ReadObject checks the GType, runs Leser and returns the byte
 * range to keep; LoadObject appends it to the buffer at Offset. TSpatialLoaderBlob fills that
 * buffer from a query over the table and keeps an index from key to offset and length, or fetches
 * single rows on demand, while TSpatialFieldToVariant turns one field into a Variant. Each loader
 * locks its SAFEARRAY and hands it to TSpatialToBlob only for the time of a load, then takes it
 * back.
 */
#include "backends/oracle/geometry/SpatialLoaderBlob.h"

#include "backends/oracle/geometry/OracleNamen.h"
#include "backends/oracle/geometry/SDOBogen.h"
#include "foundation/blob/GeometryBlob.h"
#include "foundation/geom/WinkelDrehen.h"
#include "foundation/io/GMGeometrie.h"
#include "platform/rtl/CodePage.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <vector>

namespace qz {

namespace {

using Ordinaten = dac::ObjectValue::NumberArray;

// Every check in the reader fails through here, so a walk stops at the first bad value and the
// exception reaches the loader, which reads that row as Null.
[[noreturn]] void Ungueltig(const char* meldung = kSDOUngueltigeElemente) {
    throw ESDOGeometry(meldung);
}

// A number that must be an integer within [lo, hi].
int64_t Ganzzahl(const std::optional<double>& v, double lo, double hi) {
    // The range test is negated so that NaN fails it as well; trunc rejects fractions. Example:
    // 3.0 in [1, 10] gives 3, while NULL, 2.5 or NaN throw.
    if (!v || !(*v >= lo && *v <= hi) || std::trunc(*v) != *v) Ungueltig();
    return static_cast<int64_t>(*v);
}

// The bounds are those of int32, so the narrowing cast cannot overflow.
int32_t Int32Zahl(const std::optional<double>& v) {
    return static_cast<int32_t>(
        Ganzzahl(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Four bytes stored as one integer, lowest first: written as a signed or an unsigned 32-bit value.
uint32_t VierBytes(const std::optional<double>& v) {
    // Negative values wrap modulo 2^32 in the cast, so -1 and 4294967295 both give 0xFFFFFFFF;
    // either way of storing the same four bytes is read alike.
    return static_cast<uint32_t>(Ganzzahl(v, std::numeric_limits<int32_t>::min(), 4294967295.0));
}

// NULL, infinity and NaN all throw the invalid-coordinate error.
double Endlich(const std::optional<double>& v) {
    if (!v || !std::isfinite(*v)) Ungueltig(kSDOUngueltigeKoordinate);
    return *v;
}

// NULL gives nothing and integers and floats become a double; any other value type throws, so
// control never runs off the end.
std::optional<double> AlsZahl(const dac::DbValue* v) {
    if (!v || v->IsNull()) return std::nullopt;
    if (v->type() == dac::DbValue::Type::Int) return static_cast<double>(v->IntValue());
    if (v->type() == dac::DbValue::Type::Float) return v->FloatValue();
    Ungueltig(kSDOUngueltigeKoordinate);
}

using Tripel = SDOTripel;

// The triples of `info` into t.
void LiesTripel(const Ordinaten* info, int32_t ordinaten, std::vector<Tripel>& t) {
    // Clearing first means a geometry without element info leaves no triples from the geometry
    // before. Offsets are 1-based, must not decrease and may not pass the ordinate count; each
    // count runs to the next start. Example: {1,2,1, 7,2,1} with 10 ordinates gives start 0 count
    // 6 and start 6 count 4. With no ordinates, any triple throws, so later code may assume FO
    // exists whenever there are triples.
    t.clear();
    if (!info) return;
    if (info->size() % 3 != 0) Ungueltig();
    t.resize(info->size() / 3);
    int32_t vorher = 1;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const int32_t offset = Int32Zahl((*info)[3 * i]);
        if (offset < vorher || offset > ordinaten) Ungueltig();
        vorher = offset;
        t[i].Anfang = offset - 1;
        t[i].Typ = Int32Zahl((*info)[3 * i + 1]);
        t[i].Interpretation = Int32Zahl((*info)[3 * i + 2]);
    }
    for (std::size_t i = 0; i < t.size(); ++i)
        t[i].Anzahl = (i + 1 < t.size() ? t[i + 1].Anfang : ordinaten) - t[i].Anfang;
}

// The thousands part must be 0, 1 or 2 and the rest the ring or compound ring kind; below 2 counts
// as an exterior, exactly 2 as a hole.
bool IstRing(int32_t typ) {
    return typ > 0 && typ / 1000 <= 2 &&
           (typ % 1000 == SDOElement::Ring || typ % 1000 == SDOElement::VerbundRing);
}
bool IstAussenring(int32_t typ) {
    return IstRing(typ) && typ / 1000 < 2;
}
bool IstInnenring(int32_t typ) {
    return IstRing(typ) && typ / 1000 == 2;
}
// A compound line matches only its exact type, a compound ring with any valid thousands part.
bool IstVerbund(int32_t typ) {
    return typ == SDOElement::VerbundLinie || (IstRing(typ) && typ % 1000 == SDOElement::VerbundRing);
}

// One walk over a value, writing its blob.
class Leser {
public:
    // FZPos is the 1-based place of Z within a vertex, 0 when the dimension has none; FAnzahl
    // counts the members that wrote bytes.
    Leser(const SDOGType& g, const std::vector<Tripel>& t, const Ordinaten* o, const dac::ObjectValue* punkt,
          dac::ObjectAttribute (&xyz)[3], GeometryBlobWriter& w)
        : FG(g), FT(t), FO(o), FPunkt(punkt), FXyz(xyz), FW(w), FZPos(g.ZPosition()) {}

    // The bytes of the blob within w: all of it, or the one member of a single kind.
    std::pair<std::size_t, std::size_t> Lauf() {
        // A collection header is always written first, so a single member can be cut out of it
        // afterwards. Example: one polygon of a polygon geometry returns its bytes after the GUID
        // and two 4-byte fields; a multi kind keeps the whole collection, and no member gives an
        // empty range.
        FW.WriteType(BlobGeometryType::Collection);
        MemberList glieder(FW);
        FAnzahl = 0;
        switch (FG.Art) {
        case SDOArt::Punkt:
        case SDOArt::MultiPunkt: Punkte(glieder); break;
        case SDOArt::Linie:
        case SDOArt::MultiLinie: Linien(glieder); break;
        case SDOArt::Polygon:
        case SDOArt::MultiPolygon: Flaechen(glieder); break;
        default: break;
        }
        glieder.End();
        if (FAnzahl == 0) return {0, 0};
        const bool einzeln = FG.Art == SDOArt::Punkt || FG.Art == SDOArt::Linie || FG.Art == SDOArt::Polygon;
        // The one member follows the collection's GUID, its count and its own byte count.
        if (einzeln && FAnzahl == 1) return {kGuidBytes + 8, FW.Size() - kGuidBytes - 8};
        return {0, FW.Size()};
    }

private:
    // An element that writes nothing, such as an unknown interpretation, is not counted, so Lauf
    // can tell an empty geometry from one with a single member.
    template <class Schreibe> void Glied(MemberList& glieder, Schreibe&& schreibe) {
        const std::size_t vorher = FW.Size();
        glieder.Add(schreibe);
        if (FW.Size() != vorher) ++FAnzahl;
    }

    // Used where the index comes from the data, such as the ring after a raster element.
    const Tripel& T(std::size_t i) const {
        if (i >= FT.size()) Ungueltig();
        return FT[i];
    }

    int32_t D() const { return FG.Dimension; }

    // The ordinate at 0-based position p, which the caller has checked.
    const std::optional<double>& O(int32_t p) const { return (*FO)[static_cast<std::size_t>(p)]; }

    // Ordinates Anfang .. Anfang + n - 1 must exist.
    void PruefeBereich(int32_t anfang, int64_t n) const {
        // The end is summed in 64 bits so a huge count cannot wrap; a missing ordinate array also
        // fails.
        const int64_t ende = int64_t{anfang} + n;
        if (n < 0 || !FO || ende > static_cast<int64_t>(FO->size())) Ungueltig();
    }

    // Vertex itself checks no range, so callers go through Vertices or PunktAnfang first. A NULL Z
    // gives kSDOKeinZ, while a NULL X or Y throws.
    XYZ Vertex(int32_t p) const {
        XYZ v;
        v.X = Endlich(O(p));
        v.Y = Endlich(O(p + 1));
        if (FZPos > 0) {
            const std::optional<double>& z = O(p + FZPos - 1);
            v.Z = z ? Endlich(z) : kSDOKeinZ;
        }
        return v;
    }

    // The vertex count of an element of `ordinaten` ordinates; at least `mindestens`.
    int32_t Vertices(int32_t anfang, int32_t ordinaten, int32_t mindestens) const {
        // Example with D = 2: 6 ordinates give 3 vertices, 7 throw, and 2 throw when 2 vertices
        // are needed.
        if (ordinaten % D() != 0 || ordinaten / D() < mindestens) Ungueltig();
        PruefeBereich(anfang, ordinaten);
        return ordinaten / D();
    }

    void Punktfolge(BlobGeometryType typ, int32_t anfang, int32_t n) {
        FW.WriteType(typ);
        PunktListeBlob(FW, static_cast<std::size_t>(n),
                       [&](std::size_t i) { return Vertex(anfang + static_cast<int32_t>(i) * D()); });
    }

    // Only X and Y find the circle; Z reaches the blob only through the two end vertices.
    void Bogen(int32_t anfang) {
        const XYZ a = Vertex(anfang);
        const XYZ m = Vertex(anfang + D());
        const XYZ e = Vertex(anfang + 2 * D());
        // Three points on a line, or two that coincide, span no arc.
        const std::optional<SDOBogenform> form = BogenDurch({a.X, a.Y}, {m.X, m.Y}, {e.X, e.Y});
        if (!form) Ungueltig();
        ArcBlob(FW, a, e, form->Normale, form->Radius);
    }

    // The arcs of an arc string, each a member.
    void Boegen(MemberList& glieder, int32_t anfang, int32_t vertices) {
        // Neighbouring arcs share a vertex, so an arc string has an odd count. Example: 5 vertices
        // give arcs 0-1-2 and 2-3-4; 4 vertices throw.
        if (vertices % 2 == 0) Ungueltig();
        for (int32_t k = 0; k + 1 < vertices; k += 2) glieder.Add([&] { Bogen(anfang + k * D()); });
    }

    // ---- lines ----

    // The index of the triple after element i and its sub-elements.
    std::size_t Ende(std::size_t i) const {
        // A compound element's interpretation is the number of sub-elements that follow it; it
        // must be at least 1 and fit in the triples left. Example: compound at 0 with 2 in 4
        // triples gives 3.
        if (!IstVerbund(FT[i].Typ)) return i + 1;
        const int32_t n = FT[i].Interpretation;
        if (n < 1 || static_cast<std::size_t>(n) > FT.size() - i - 1) Ungueltig();
        return i + 1 + static_cast<std::size_t>(n);
    }

    // Compound element i: its line elements as members of one typ blob. Each piece but the
    // last also carries the vertex it shares with the next.
    void Verbund(BlobGeometryType typ, std::size_t i) {
        // A sub-element's count runs only to the start of the next one, so the shared vertex is
        // added here. Example with D = 2: a piece at 0 with 4 ordinates before another piece reads
        // 6 ordinates, 3 vertices. Sub-elements must be straight or arc lines.
        const std::size_t ende = Ende(i);
        FW.WriteType(typ);
        MemberList glieder(FW);
        for (std::size_t j = i + 1; j < ende; ++j) {
            const Tripel& s = T(j);
            const int32_t ordinaten = s.Anzahl + (j + 1 < ende ? D() : 0);
            if (s.Typ != SDOElement::Linie) Ungueltig();
            if (s.Interpretation == SDOInterpretation::Gerade) {
                const int32_t n = Vertices(s.Anfang, ordinaten, 2);
                glieder.Add([&] { Punktfolge(BlobGeometryType::Polyline, s.Anfang, n); });
            } else if (s.Interpretation == SDOInterpretation::Bogen) {
                Boegen(glieder, s.Anfang, Vertices(s.Anfang, ordinaten, 3));
            } else {
                Ungueltig();
            }
        }
        glieder.End();
    }

    // Line element i as one geometry; an interpretation without a reading gives nothing.
    void Linienelement(std::size_t i) {
        // An arc element of exactly 3 vertices becomes one arc; longer ones become a composite
        // polyline of arcs.
        const Tripel& s = FT[i];
        if (s.Typ == SDOElement::VerbundLinie) return Verbund(BlobGeometryType::CompositePolyline, i);
        if (s.Interpretation == SDOInterpretation::Gerade)
            return Punktfolge(BlobGeometryType::Polyline, s.Anfang, Vertices(s.Anfang, s.Anzahl, 2));
        if (s.Interpretation != SDOInterpretation::Bogen) return;
        const int32_t n = Vertices(s.Anfang, s.Anzahl, 3);
        if (n == 3) return Bogen(s.Anfang);
        FW.WriteType(BlobGeometryType::CompositePolyline);
        MemberList glieder(FW);
        Boegen(glieder, s.Anfang, n);
        glieder.End();
    }

    void Linien(MemberList& glieder) {
        // Stepping by Ende skips a compound's sub-elements so they are not read again as lines of
        // their own.
        for (std::size_t i = 0; i < FT.size(); i = Ende(i)) {
            const int32_t typ = FT[i].Typ;
            if (typ == SDOElement::Linie || typ == SDOElement::VerbundLinie)
                Glied(glieder, [&] { Linienelement(i); });
        }
    }

    // ---- areas ----

    // The rectangle of the lower left and upper right corners: counter-clockwise as an
    // exterior, clockwise as a hole. Z is that of the lower left corner.
    void Rechteck(const Tripel& s) {
        // Called only for its checks; only the first two vertices are used. Example: corners (0,0)
        // and (2,1) give (0,0),(2,0),(2,1),(0,1),(0,0) as an exterior; as a hole, indices 1 and 3
        // swap, giving (0,0),(0,1),(2,1),(2,0),(0,0).
        Vertices(s.Anfang, s.Anzahl, 2);
        const XYZ a = Vertex(s.Anfang);
        const XYZ b = Vertex(s.Anfang + D());
        const XYZ ecken[5] = {
            {a.X, a.Y, a.Z}, {b.X, a.Y, a.Z}, {b.X, b.Y, a.Z}, {a.X, b.Y, a.Z}, {a.X, a.Y, a.Z}};
        const bool innen = IstInnenring(s.Typ);
        FW.WriteType(BlobGeometryType::Polygon);
        PunktListeBlob(FW, 5, [&](std::size_t k) { return ecken[innen && k % 4 != 0 ? 4 - k : k]; });
    }

    // Ring element i; an arc ring, a circle or an unknown interpretation gives nothing.
    void Ringelement(std::size_t i) {
        const Tripel& s = FT[i];
        // The compound test looks only at the rest after the thousands, so exterior and hole
        // compounds both take this path.
        if (s.Typ % 1000 == SDOElement::VerbundRing) return Verbund(BlobGeometryType::CompositePolygon, i);
        if (s.Interpretation == SDOInterpretation::Gerade)
            return Punktfolge(BlobGeometryType::Polygon, s.Anfang, Vertices(s.Anfang, s.Anzahl, 2));
        if (s.Interpretation == SDOInterpretation::Rechteck) Rechteck(s);
    }

    // Exterior i with the holes that follow it up to `ende`: the ring alone, or a boundary;
    // nothing when the exterior gives nothing.
    void Polygon(std::size_t i, std::size_t ende) {
        // Holes start after the exterior and any sub-elements of a compound exterior.
        const std::size_t loecherAb = Ende(i);
        if (loecherAb == ende) return Ringelement(i);
        const std::size_t anfang = FW.Size();
        FW.WriteType(BlobGeometryType::Boundary);
        bool leer = false;
        WriteBoundaryMembers(
            FW,
            [&] {
                const std::size_t vorher = FW.Size();
                Ringelement(i);
                leer = FW.Size() == vorher;
            },
            [&](MemberList& loecher) {
                for (std::size_t j = loecherAb; j < ende; j = Ende(j)) loecher.Add([&] { Ringelement(j); });
            });
        // An exterior that wrote nothing makes the whole polygon write nothing, so Glied does not
        // count it.
        if (leer) FW.Truncate(anfang);
    }

    void Raster(std::size_t i) {
        const Tripel& s = FT[i];
        // The element holds 16 doubles, a count at ordinate 16, then data ordinates packing four
        // bytes each, lowest first.
        if (s.Anzahl < 17) Ungueltig();
        FW.WriteType(BlobGeometryType::Raster);
        for (int32_t k = 0; k < 16; ++k) FW.WriteDouble(Endlich(O(s.Anfang + k)));
        const int64_t zeichen = Ganzzahl(O(s.Anfang + 16), 0, std::numeric_limits<int32_t>::max());
        // 2 * count bytes need this many ordinates rounded up. Example: count 5 gives 10 bytes, 3
        // ordinates.
        const int64_t zahlen = (2 * zeichen + 3) / 4;
        if (zahlen > s.Anzahl - 17) Ungueltig();
        // The triple after the raster must be a straight ring of at least four vertices; its first
        // four corners are written with Z 0.
        const Tripel& ring = T(i + 1);
        if (ring.Typ % 1000 != SDOElement::Ring || !IstRing(ring.Typ) ||
            ring.Interpretation != SDOInterpretation::Gerade)
            Ungueltig();
        Vertices(ring.Anfang, ring.Anzahl, 4);
        for (int32_t k = 0; k < 4; ++k) {
            const XYZ e = Vertex(ring.Anfang + k * D());
            FW.WriteXYZ(e.X, e.Y, 0.0);
        }
        FW.WriteInt32(static_cast<int32_t>(zeichen));
        for (int64_t k = 0; k < 2 * zeichen; ++k) {
            const uint32_t vier = VierBytes(O(s.Anfang + 17 + static_cast<int32_t>(k / 4)));
            FW.WriteByte(static_cast<uint8_t>(vier >> (8 * (k % 4))));
        }
    }

    // An exterior takes every hole right after it; a raster takes itself and its ring, hence the
    // step of two. Other elements are skipped.
    void Flaechen(MemberList& glieder) {
        std::size_t i = 0;
        while (i < FT.size()) {
            const Tripel& s = FT[i];
            if (IstAussenring(s.Typ)) {
                std::size_t ende = Ende(i);
                while (ende < FT.size() && IstInnenring(FT[ende].Typ)) ende = Ende(ende);
                Glied(glieder, [&] { Polygon(i, ende); });
                i = ende;
            } else if (IstInnenring(s.Typ)) {
                // A hole needs the exterior before it.
                Ungueltig();
            } else if (s.Typ == SDOElement::Eigenes && s.Interpretation == SDOInterpretation::EigenesRaster) {
                Glied(glieder, [&] { Raster(i); });
                i += 2;
            } else {
                i = Ende(i);
            }
        }
    }

    // ---- points ----

    struct Punktwerte {
        XYZ Ort;
        // Used when no orientation element is given.
        XYZ Orientierung{1.0, 0.0, 0.0};
        bool Text = false;
        double Drehung = 0.0;
        // Bits 16 to 23 hold the character size that picks the text's encoding.
        uint32_t Format = 0;
        std::string TextBytes; // in the blob's encoding of the format's character size
    };

    // An element's own ordinates lie within the array (LiesTripel); only their count is checked.
    void Orientierung(const Tripel& s, Punktwerte& p) const {
        // Three finite values are needed, X, Y and Z of the vector.
        if (s.Anzahl < 3) Ungueltig();
        p.Orientierung = {Endlich(O(s.Anfang)), Endlich(O(s.Anfang + 1)), Endlich(O(s.Anfang + 2))};
    }

    void Text(const Tripel& s, Punktwerte& p) const {
        // Layout: rotation, three orientation values, format, byte length, then the bytes packed
        // four to an ordinate. Example: length 5 needs 2 ordinates, the fifth byte being the
        // lowest of the second.
        if (s.Anzahl < 6) Ungueltig();
        p.Text = true;
        p.Drehung = Endlich(O(s.Anfang));
        p.Orientierung = {Endlich(O(s.Anfang + 1)), Endlich(O(s.Anfang + 2)), Endlich(O(s.Anfang + 3))};
        p.Format = VierBytes(O(s.Anfang + 4));
        const int64_t laenge = Ganzzahl(O(s.Anfang + 5), 0, std::numeric_limits<int32_t>::max());
        if ((laenge + 3) / 4 > s.Anzahl - 6) Ungueltig();
        std::string bytes(static_cast<std::size_t>(laenge), '\0');
        for (int64_t k = 0; k < laenge; ++k) {
            const uint32_t vier = VierBytes(O(s.Anfang + 6 + static_cast<int32_t>(k / 4)));
            bytes[static_cast<std::size_t>(k)] = static_cast<char>(vier >> (8 * (k % 4)));
        }
        const uint8_t zeichengroesse = static_cast<uint8_t>(p.Format >> 16);
        if (zeichengroesse == 2) {
            // UTF-16 code units; an odd last byte is no character.
            bytes.resize(bytes.size() / 2 * 2);
        } else if (TextKodierungFuer(zeichengroesse).Utf16) {
            // Stored as 8-bit text, the blob of this size wants UTF-16 characters.
            std::string utf16;
            utf16.reserve(2 * bytes.size());
            for (char c : bytes) {
                // Each 8-bit character becomes one UTF-16 unit, written low byte first.
                const auto z = static_cast<char16_t>(rtl::Cp1252ToUnicode(static_cast<unsigned char>(c)));
                utf16 += static_cast<char>(z & 0xFF);
                utf16 += static_cast<char>(z >> 8);
            }
            bytes = std::move(utf16);
        }
        p.TextBytes = std::move(bytes);
    }

    XYZ SDOPunkt() const {
        if (!FPunkt) Ungueltig();
        XYZ p;
        p.X = Endlich(AlsZahl(FXyz[0].Get(*FPunkt)));
        p.Y = Endlich(AlsZahl(FXyz[1].Get(*FPunkt)));
        const std::optional<double> z = AlsZahl(FXyz[2].Get(*FPunkt));
        // A NULL Z marks a missing Z only when the geometry has a Z dimension; a 2D point gets 0.
        p.Z = z ? Endlich(z) : FZPos > 0 ? kSDOKeinZ : 0.0;
        return p;
    }

    void SchreibePunkt(const Punktwerte& p) {
        if (!p.Text) {
            FW.WriteType(BlobGeometryType::OrientedPoint);
            FW.WriteXYZ(p.Ort);
            FW.WriteXYZ(p.Orientierung);
            return;
        }
        FW.WriteType(BlobGeometryType::TextPoint);
        FW.WriteXYZ(p.Ort);
        FW.WriteDouble(p.Drehung);
        FW.WriteXYZ(p.Orientierung);
        // The format goes out lowest byte first, as read.
        for (int k = 0; k < 4; ++k) FW.WriteByte(static_cast<uint8_t>(p.Format >> (8 * k)));
        const bool inZeichen = TextKodierungFuer(static_cast<uint8_t>(p.Format >> 16)).LaengeInZeichen;
        // For encodings that count characters the count is half the bytes, one UTF-16 unit each.
        FW.WriteCount(inZeichen ? p.TextBytes.size() / 2 : p.TextBytes.size());
        FW.WriteBytes(p.TextBytes);
    }

    bool IstPunktelement(std::size_t i, int32_t interpretation) const {
        // The bound check lets callers look one element ahead without testing the end.
        return i < FT.size() && FT[i].Typ == SDOElement::Punkt && FT[i].Interpretation == interpretation;
    }

    bool IstEigenesPunktelement(const Tripel& s) const {
        return s.Typ == SDOElement::Eigenes && (s.Interpretation == SDOInterpretation::EigeneOrientierung ||
                                                s.Interpretation == SDOInterpretation::EigenerText);
    }

    // Each point written here is its own member, so a cluster of n points adds n members.
    void Punkte(MemberList& glieder) {
        if (FG.Art == SDOArt::Punkt) return EinzelPunkt(glieder);
        std::size_t i = 0;
        while (i < FT.size()) {
            const Tripel& s = FT[i];
            if (IstEigenesPunktelement(s)) {
                // The system's element names the single point element after it.
                if (!IstPunktelement(i + 1, 1)) Ungueltig();
                Punktwerte p;
                // The custom element takes its place from the point element after it.
                p.Ort = Vertex(PunktAnfang(FT[i + 1]));
                Eigenes(s, p);
                Glied(glieder, [&] { SchreibePunkt(p); });
                i += 2;
            } else if (s.Typ == SDOElement::Punkt) {
                // A point cluster of n points; an Oracle orientation element after a single
                // point orients it.
                const int32_t n = s.Interpretation;
                // The product is taken in 64 bits so a huge cluster count cannot overflow.
                if (n < 1 || int64_t{n} * D() > s.Anzahl) Ungueltig();
                ++i;
                for (int32_t k = 0; k < n; ++k) {
                    Punktwerte p;
                    p.Ort = Vertex(s.Anfang + k * D());
                    // Only a single point takes an orientation element; one after a cluster is
                    // skipped by the next pass as some other point element.
                    if (n == 1 && IstPunktelement(i, SDOInterpretation::Orientierung)) {
                        p.Orientierung = OracleOrientierung(FT[i]);
                        ++i;
                    }
                    Glied(glieder, [&] { SchreibePunkt(p); });
                }
            } else {
                i = Ende(i);
            }
        }
    }

    // One point: its elements in any order, a later one winning over an earlier one; the
    // point is SDO_POINT unless a point element gives it.
    void EinzelPunkt(MemberList& glieder) {
        // Elements are read in order and each overwrites the fields it sets, so a later element
        // wins.
        Punktwerte p;
        bool hatOrt = false;
        bool hatWerte = false;
        for (std::size_t i = 0; i < FT.size(); i = Ende(i)) {
            const Tripel& s = FT[i];
            if (IstEigenesPunktelement(s)) {
                Eigenes(s, p);
                hatWerte = true;
            } else if (s.Typ == SDOElement::Punkt && s.Interpretation == SDOInterpretation::Orientierung) {
                p.Orientierung = OracleOrientierung(s);
                hatWerte = true;
            } else if (s.Typ == SDOElement::Punkt) {
                // A cluster is no single point.
                if (s.Interpretation != 1) Ungueltig();
                p.Ort = Vertex(PunktAnfang(s));
                hatOrt = true;
            }
        }
        // With no place from an element and no SDO_POINT, orientation or text alone makes SDOPunkt
        // throw, while nothing at all writes nothing.
        if (!hatOrt) {
            if (!FPunkt && !hatWerte) return;
            p.Ort = SDOPunkt();
        }
        Glied(glieder, [&] { SchreibePunkt(p); });
    }

    void Eigenes(const Tripel& s, Punktwerte& p) const {
        if (s.Interpretation == SDOInterpretation::EigenerText)
            Text(s, p);
        else
            Orientierung(s, p);
    }

    int32_t PunktAnfang(const Tripel& s) const {
        if (s.Anzahl < D()) Ungueltig();
        return s.Anfang;
    }

    // Oracle's orientation element: a vector of X, Y and, where the vertex has one, Z.
    XYZ OracleOrientierung(const Tripel& s) const {
        // Z is read only when its place lies inside the element and holds a value; otherwise it
        // stays 0.
        if (s.Anzahl < 2) Ungueltig();
        XYZ v{Endlich(O(s.Anfang)), Endlich(O(s.Anfang + 1)), 0.0};
        if (FZPos > 0 && FZPos <= s.Anzahl && O(s.Anfang + FZPos - 1)) v.Z = Endlich(O(s.Anfang + FZPos - 1));
        return v;
    }

    const SDOGType& FG;
    const std::vector<Tripel>& FT;
    const Ordinaten* FO;
    const dac::ObjectValue* FPunkt;
    dac::ObjectAttribute (&FXyz)[3];
    GeometryBlobWriter& FW;
    const int32_t FZPos;
    int32_t FAnzahl = 0;
};

// Runs at the end of a load, however it ends.
template <class F> struct AmEnde {
    // The destructor runs f whether the scope ends normally or by exception.
    F f;
    ~AmEnde() { f(); }
};
template <class F> AmEnde(F) -> AmEnde<F>;

} // namespace

// ---- TSpatialToBlob ----

void TSpatialToBlob::LoadGeometry(dac::DataSet& DataSet, const std::string& GeomFieldName, int32_t& Offset,
                                  int32_t& MaxLength) {
    LoadField(DataSet.FieldByName(GeomFieldName), Offset, MaxLength);
}

void TSpatialToBlob::LoadField(const dac::Field& GeomField, int32_t& Offset, int32_t& MaxLength) {
    // A NULL field still goes through LoadObject, so the buffer is begun and MaxLength reported.
    if (GeomField.IsNull()) return LoadObject(nullptr, Offset, MaxLength);
    const std::shared_ptr<const dac::ObjectValue> objekt = GeomField.AsObject();
    LoadObject(objekt.get(), Offset, MaxLength);
}

void TSpatialToBlob::LoadObject(const dac::ObjectValue* Geometry, int32_t& Offset, int32_t& MaxLength) {
    // MaxLength is written back on every way out, also when ReadObject throws; Offset moves only
    // on success.
    AmEnde ende{[&] { MaxLength = FPuffer.Groesse(); }};
    FPuffer.Beginne(Offset);
    if (!Geometry) return;
    const std::string_view blob = ReadObject(*Geometry);
    // The growth step is the larger of the set step and the buffer's current size.
    FPuffer.SetzeWachstum(std::max(FIncreaseSize, FPuffer.Groesse()));
    FPuffer.Bytes(blob.data(), blob.size());
    Offset = FPuffer.Offset();
}

std::string_view TSpatialToBlob::ReadObject(const dac::ObjectValue& Geometry) {
    const std::optional<double> gtypeZahl = AlsZahl(FGType.Get(Geometry));
    // The GType must be an integer below 1e9 in magnitude; NULL, a fraction or NaN fails.
    if (!gtypeZahl || std::trunc(*gtypeZahl) != *gtypeZahl || !(std::fabs(*gtypeZahl) < 1e9))
        throw ESDOGeometry(kSDOUngueltigerGType);
    const std::optional<SDOGType> g = SDOGType::Aus(static_cast<int64_t>(*gtypeZahl));
    if (!g) throw ESDOGeometry(kSDOUngueltigerGType);
    const Ordinaten* ordinaten = FOrdinates.GetArray(Geometry);
    // All positions are int32, so the ordinate count must fit one.
    if (ordinaten && ordinaten->size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
        Ungueltig();
    LiesTripel(FElemInfo.GetArray(Geometry), ordinaten ? static_cast<int32_t>(ordinaten->size()) : 0,
               FTripel);
    // Only a single point may be SDO_POINT.
    const dac::DbValue* punkt = g->Art == SDOArt::Punkt ? FPoint.Get(Geometry) : nullptr;
    const dac::ObjectValue* sdoPunkt =
        punkt && punkt->type() == dac::DbValue::Type::Object ? punkt->ObjectPtr().get() : nullptr;
    // The returned view points into FBlob, so it holds only until the next ReadObject.
    FBlob.Clear();
    Leser leser(*g, FTripel, ordinaten, sdoPunkt, FPunkt, FBlob);
    const auto [von, laenge] = leser.Lauf();
    return std::string_view(FBlob.Bytes()).substr(von, laenge);
}

// ---- TSpatialLoaderBlob ----

namespace {

// Growth steps in bytes: large for filling the whole cache, small for single rows.
constexpr int32_t kFuellSchritt = 1048576;
constexpr int32_t kEinzelSchritt = 8192;

// The array stays locked while blobs are written into it.
class Gesperrt {
public:
    // pvData stays valid only while the array is locked; the destructor unlocks on every way out.
    explicit Gesperrt(SAFEARRAY* a) : FA(a) { SafeArrayLock(FA); }
    ~Gesperrt() { SafeArrayUnlock(FA); }
    Gesperrt(const Gesperrt&) = delete;
    Gesperrt& operator=(const Gesperrt&) = delete;

private:
    SAFEARRAY* FA;
};

} // namespace

TSpatialLoaderBlob::TSpatialLoaderBlob() = default;

TSpatialLoaderBlob::~TSpatialLoaderBlob() {
    if (FGeomBuffer) SafeArrayDestroy(FGeomBuffer);
}

// The old buffer and every offset into it are gone, so FOffset restarts at 0.
void TSpatialLoaderBlob::NeuerPuffer(int32_t Groesse) {
    if (FGeomBuffer) SafeArrayDestroy(FGeomBuffer);
    FGeomBuffer = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(Groesse));
    if (!FGeomBuffer) throw std::bad_alloc();
    FMaxLength = Groesse;
    FOffset = 0;
}

// Column 0 is the key, column 1 the geometry.
void TSpatialLoaderBlob::LeseZeile(bool Einfuegen) {
    const dac::Field& schluessel = FQuery->Fields(0);
    // A row without a key, or with one beyond 32 bits, has no place in the index.
    if (schluessel.IsNull()) return;
    const std::optional<int32_t> gid = GidAls32Bit(schluessel.AsLargeInt());
    if (!gid) return;
    const int32_t anfang = FOffset;
    int32_t offset = FOffset;
    try {
        // LoadField writes back MaxLength even when it throws.
        FSpatialToBlob.LoadField(FQuery->Fields(1), offset, FMaxLength);
    } catch (const ESDOGeometry&) {
        // Read as Null; the other rows are read on.
        offset = anfang;
    }
    FOffset = offset;
    if (!FIndex) return;
    // An entry is recorded also for a failed row, with length 0.
    const TBlobIndexEintrag eintrag{anfang, *gid, FOffset - anfang};
    // FillCache appends and sorts once at the end; GetItem passes true.
    if (Einfuegen)
        FIndex->Einfuegen(eintrag);
    else
        FIndex->Anhaengen(eintrag);
}

// Each fill starts a new index and writes from offset 0 over an existing buffer.
void TSpatialLoaderBlob::FillCache() {
    FSpatialToBlob.SetIncreaseSize(kFuellSchritt);
    FIndex = std::make_unique<TBlobIndex>();
    if (!FGeomBuffer) NeuerPuffer(kFuellSchritt);
    FOffset = 0;
    // Whether the loop ends or throws, the query is dropped and the buffer taken back from the
    // converter.
    struct Aufraeumen {
        TSpatialLoaderBlob& l;
        ~Aufraeumen() {
            l.FQuery.reset();
            l.FSpatialToBlob.SetGeomBuffer(nullptr);
        }
    } aufraeumen{*this};
    if (!FQuery) {
        if (!FSession) throw Exception("TSpatialLoaderBlob: keine Session");
        FQuery = std::make_unique<dac::Query>(*FSession);
        // A forward-only, read-only cursor is enough for one pass over every row.
        FQuery->Options().uniDirectional = true;
        FQuery->SetReadOnly(true);
        std::string sql = "SELECT " + OracleTabellenname(FKeyFieldName) + "," +
                          OracleTabellenname(FGeomFieldName) + " FROM " + OracleTabellenname(FFeatureName);
        if (!FSQLWhere.empty()) sql += " WHERE " + FSQLWhere;
        FQuery->SQL().SetText(sql);
    }
    FQuery->Open();
    // The buffer is locked before it is handed to the converter and for the whole loop.
    Gesperrt sperre(FGeomBuffer);
    FSpatialToBlob.SetGeomBuffer(FGeomBuffer);
    for (; !FQuery->Eof(); FQuery->Next()) LeseZeile(false);
    // Sorting once after all appends keeps the loop from ordering entries row by row.
    FIndex->Sortiere();
}

bool TSpatialLoaderBlob::LookupItem(int64_t Gid, int32_t& Offset, int32_t& Len) {
    if (!FIndex) return false;
    const std::optional<TBlobIndexEintrag> e = FIndex->Suche(Gid);
    if (!e) return false;
    Offset = e->Offset;
    Len = e->Len;
    return true;
}

bool TSpatialLoaderBlob::GetItem(int64_t Gid, int32_t& Offset, int32_t& Len) {
    // A blob already in the index is returned without a query.
    if (LookupItem(Gid, Offset, Len)) return true;
    const std::optional<int32_t> gid = GidAls32Bit(Gid);
    if (!gid) return false;
    FGid = Gid;
    FSpatialToBlob.SetIncreaseSize(kEinzelSchritt);
    // With no buffer there is no index either, so this call's blob is not recorded and a later
    // call for the same key reads it again.
    if (!FGeomBuffer) {
        // A new buffer holds none of the blobs an index would point to.
        FIndex.reset();
        NeuerPuffer(kEinzelSchritt);
    }
    // A new blob goes at the end of the buffer, so its length is how far FOffset moved.
    Offset = FOffset;
    if (!FQuery) {
        if (!FSession) throw Exception("TSpatialLoaderBlob: keine Session");
        FQuery = std::make_unique<dac::Query>(*FSession);
        FQuery->SetReadOnly(true);
        FQuery->SQL().SetText("SELECT " + OracleTabellenname(FKeyFieldName) + "," +
                              OracleTabellenname(FGeomFieldName) + " FROM " +
                              OracleTabellenname(FFeatureName) + " WHERE " +
                              OracleTabellenname(FKeyFieldName) + " = :1");
        // The keyed query is prepared once and kept; only the parameter changes between calls.
        FQuery->Prepare();
    }
    FQuery->Params().Items(0).SetAsLargeInt(Gid);
    FQuery->Open();
    // The query is closed after each call, and the buffer taken back, also on exceptions.
    struct Schliessen {
        TSpatialLoaderBlob& l;
        ~Schliessen() {
            l.FQuery->Close();
            l.FSpatialToBlob.SetGeomBuffer(nullptr);
        }
    } schliessen{*this};
    if (!FQuery->Eof()) {
        Gesperrt sperre(FGeomBuffer);
        FSpatialToBlob.SetGeomBuffer(FGeomBuffer);
        LeseZeile(true);
    }
    Len = FOffset - Offset;
    // No row, a NULL geometry or a failed conversion gives 0 and false.
    return Len > 0;
}

ole::Variant TSpatialLoaderBlob::GetItemAsVariant(int64_t Gid) {
    int32_t offset = 0;
    int32_t len = 0;
    if (!GetItem(Gid, offset, len) || len <= 0) return ole::Variant::Null();
    // The bytes are copied while locked, since GetItem unlocked the array when it returned.
    Gesperrt sperre(FGeomBuffer);
    return ole::Variant::FromBytes(static_cast<const uint8_t*>(FGeomBuffer->pvData) + offset,
                                   static_cast<std::size_t>(len));
}

void TSpatialLoaderBlob::DeleteItem(int64_t Gid) {
    // Only the index entry goes; its bytes stay in the buffer until the next fill or clear.
    if (FIndex) FIndex->Loesche(Gid);
}

// After this, GetItem builds a new buffer and query, and lookups find nothing until the next fill.
void TSpatialLoaderBlob::ClearCache() {
    FIndex.reset();
    if (FGeomBuffer) SafeArrayDestroy(FGeomBuffer);
    FGeomBuffer = nullptr;
    FQuery.reset();
    FOffset = 0;
    FMaxLength = 0;
}

// ---- TSpatialFieldToVariant ----

TSpatialFieldToVariant::TSpatialFieldToVariant() {
    // The buffer lives as long as the object and is reused by every call.
    FGeomBuffer = SafeArrayCreateVector(VT_UI1, 0, kSchritt);
    if (!FGeomBuffer) throw std::bad_alloc();
    FMaxLength = kSchritt;
    FSpatialToBlob.SetIncreaseSize(kSchritt);
}

TSpatialFieldToVariant::~TSpatialFieldToVariant() {
    SafeArrayDestroy(FGeomBuffer);
}

// Each call writes from offset 0, overwriting the previous result; the Variant keeps its own
// bytes.
ole::Variant TSpatialFieldToVariant::FieldToVariant(dac::DataSet& DataSet, const std::string& GeomFieldName) {
    Gesperrt sperre(FGeomBuffer);
    FSpatialToBlob.SetGeomBuffer(FGeomBuffer);
    struct Abgeben {
        TSpatialToBlob& s;
        ~Abgeben() { s.SetGeomBuffer(nullptr); }
    } abgeben{FSpatialToBlob};
    int32_t offset = 0;
    try {
        FSpatialToBlob.LoadGeometry(DataSet, GeomFieldName, offset, FMaxLength);
    } catch (const Exception&) {
        // A geometry that fails to convert is returned as Null rather than thrown.
        return ole::Variant::Null();
    }
    // Loading from 0 leaves offset at the blob's length; a NULL field leaves it at 0.
    if (offset <= 0) return ole::Variant::Null();
    return ole::Variant::FromBytes(FGeomBuffer->pvData, static_cast<std::size_t>(offset));
}

} // namespace qz
