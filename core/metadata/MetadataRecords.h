#pragma once
// What a database learns about the store's fields: the records of its property caches and
// the description of one column that a back end hands the field constructor. Names of tables
// and columns are kept whole, in keys too; other texts have the maximum lengths of the stored
// records, and CutText shortens to them (in characters).
#include <cstdint>
#include <string>
#include <string_view>

namespace qz {

// The first `maxChars` characters of a UTF-8 text.
std::string CutText(std::string_view text, std::size_t maxChars);

// Attribute properties of one field. ID: table name, "/", field name.
struct TAttProp {
    static constexpr std::size_t kIDLen = 100; // the stored record's; IDs are kept whole
    static constexpr std::size_t kSequenceLen = 60;
    std::string ID;
    int32_t IsKey = 0;      // non-zero: the field belongs to the primary key
    int32_t Typ = 0;        // GDO field type
    int32_t Attributes = 0; // GDO field attributes; 17 marks a key filled by a sequence or identity
    std::string Sequence;   // owner "." name of the sequence that fills the field
};

// Geometry properties of one geometry field. ID: table name, "/", field name.
struct TGeomProp {
    static constexpr std::size_t kIDLen = 100; // the stored record's; IDs are kept whole
    static constexpr std::size_t kGUIDLen = 50;
    static constexpr std::size_t kSideColumnLen = 30; // the stored record's; names are kept whole
    std::string ID;
    int32_t GeomTyp = -1;
    int32_t Version = 0; // serialisation version of SQL Server geometries
    std::string GUID;    // the coordinate system's
    int32_t SRID = -1;
    bool WriteZ = false;
    bool WriteM = false;
    bool WriteColl = false;
    int32_t PrimGeom = 0; // -1: the table's primary geometry field
    double Tolerance = 0.0;
    // Side columns of the geometry; empty when the table has none.
    std::string Area, Length, XMin, YMin, XMax, YMax, Orientation, Text, Rotation, Text_Format, Raster,
        Raster_File;
};

// One column as a back end describes it to the field constructor.
struct TFieldBasicAtt {
    static constexpr std::size_t kTextLen = 100;
    std::string Name;
    std::string SourceDatabase;
    std::string SourceTable;
    std::string SourceField;
    int32_t FieldType = 0;
    int32_t FieldSize = 0;
    int32_t FieldAttributes = 0;
    bool FieldDataUpdatable = false;
    std::string FieldDefaultValue;
    bool FieldRequired = false;
};

// The fixed separator of cache keys and of the temporal identifier record.
inline constexpr char cKeyTrenner = '/';

} // namespace qz
