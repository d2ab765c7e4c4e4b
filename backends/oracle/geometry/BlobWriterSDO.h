#pragma once
// TBlobWriterSDO writes a GeoMedia blob as the rows of a feature in a relational _SDOGEOM
// table (layout in SDOLoaderBlob.h): every element, header elements included, takes the
// next SDO_ESEQ from 0, and after a header element with all its members one more number is
// used; a member names its header's SDO_ESEQ as its parent. Points are one row (their
// orientation in radians), lines and rings eight vertices to a row, each further row
// repeating the last vertex of the row before; Z is not kept; a text point keeps its point
// and rotation only. Rectangles and rasters give no rows, and neither does a collection or
// composite whose members give none; a boundary whose exterior gives none gives none.
//
// The blob is walked by the byte counts of its members, every read checked against the
// bytes there are, so that a member of any length (a line with or without its seventh
// number) never shifts the next. A composite must hold lines and arcs, a boundary areas, as
// the row reader reads them back. The rows are all made before the old rows of the feature
// are deleted: a blob that cannot be read, holds a NaN or infinite number, or needs an
// SDO_ESEQ beyond 65535 (parents are 16 bits) is refused and the old rows stay. Delete and
// inserts run as one unit.
#include "platform/dac/Connection.h"
#include "platform/dac/SqlCommand.h"
#include "platform/ole/types/OleTypes.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz {

inline constexpr const char* kZuVieleElemente = "Geometrie mit mehr als 65535 Elementen!";

// One row of a feature: which INSERT writes it, and its columns (SDO_GID apart).
struct TSDOZeile {
    enum class Anweisung : uint8_t { Kopf, Punkt, Vertices };
    Anweisung Insert = Anweisung::Kopf;
    int32_t ESEQ = 0;
    int32_t SEQ = 0;
    int32_t ETYPE = 0;
    std::optional<int32_t> Attributes;
    std::optional<double> Normal1, Normal2, Normal3, Radius, Orientation;
    std::array<std::optional<double>, 16> XY{}; // SDO_X1, SDO_Y1 .. SDO_X8, SDO_Y8
};

// The rows of a blob; raises EGeometryBlob for a blob that cannot be read and Exception for
// one that is refused.
std::vector<TSDOZeile> SDOZeilenAusBlob(std::string_view Blob);

class TBlobWriterSDO {
public:
    TBlobWriterSDO();
    ~TBlobWriterSDO();
    TBlobWriterSDO(const TBlobWriterSDO&) = delete;
    TBlobWriterSDO& operator=(const TBlobWriterSDO&) = delete;

    dac::Connection* Session() const { return FSession; }
    // Drops the statements prepared on the old session.
    void SetSession(dac::Connection* Value);
    const std::string& Layer() const { return FLayer; }
    void SetLayer(const std::string& Value);

    // Replaces the rows of feature GID by those of GeometryBlob (a byte array holding a
    // blob); Null or Empty deletes them. A GID beyond 32 bits is refused.
    void Write(const VARIANT& GeometryBlob, int64_t GID);
    void Delete(int64_t GID);

private:
    dac::SqlCommand& Befehl(std::unique_ptr<dac::SqlCommand>& Befehl, const std::string& Sql);
    void Einfuegen(const TSDOZeile& Zeile);
    std::string Tabelle() const;

    dac::Connection* FSession = nullptr;
    std::unique_ptr<dac::SqlCommand> FInsert;        // vertex rows
    std::unique_ptr<dac::SqlCommand> FInsertPunkt;   // point rows
    std::unique_ptr<dac::SqlCommand> FInsertKennung; // header rows
    std::unique_ptr<dac::SqlCommand> FDelete;
    std::string FLayer;
    int64_t FGID = 0;
};

} // namespace qz
