#include "tools/gmhost/commands/ReadCommand.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "foundation/blob/GeometryBlobWriter.h"
#include "host/geometry/GeometryText.h"
#include "platform/gdo/GdoTypes.h"
#include "platform/ole/values/Bstr.h"
#include "platform/rtl/AnsiStrings.h"
#include "tools/gmhost/job/DataFileConnection.h"
#include "tools/gmhost/job/GdoReading.h"
#include "tools/gmhost/job/HostError.h"
#include "tools/gmhost/job/Output.h"
#include "tools/gmhost/job/StopControl.h"
#include "tools/gmhost/text/CsvText.h"
#include "tools/gmhost/text/NameText.h"

namespace qz::gmhost {

namespace {

constexpr int kWrongCommandLine = 2;
// The GDO spatial operator whose rows intersect the filter geometry, as GDAL's spatial filter.
constexpr LONG kSpatialIntersects = 3;

// A whole number in decimal digits, with a minus sign where Signed allows one.
bool ParseWhole(const std::string& text, bool Signed, long long& value) {
    if (text.empty() || (!Signed && text[0] == '-')) return false;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

bool ParseNumber(const std::string& text, double& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return *end == '\0' && errno == 0 && std::isfinite(value);
}

// A GeoMedia polygon blob of the rectangle, as a spatial filter for a recordset.
ole::Variant RectangleBlob(double xmin, double ymin, double xmax, double ymax) {
    GeometryBlobWriter w;
    w.WriteType(BlobGeometryType::Polygon);
    w.WriteCount(5);
    w.WriteXYZ(xmin, ymin, 0.0);
    w.WriteXYZ(xmax, ymin, 0.0);
    w.WriteXYZ(xmax, ymax, 0.0);
    w.WriteXYZ(xmin, ymax, 0.0);
    w.WriteXYZ(xmin, ymin, 0.0);
    return ole::Variant::FromBytes(w.Bytes().data(), w.Size());
}

bool IsGeometry(const FieldInfo& f) {
    return f.type == gdo::GdoType::SpatialGeometry || f.type == gdo::GdoType::GraphicGeometry;
}

// A column of the CSV output: a field, or a column of the store the data server serves no
// field for (a BLOB), which GDAL writes too: its cells stay empty, so that the header and
// every row have GDAL's columns.
struct CsvColumn {
    std::string name;
    const FieldInfo* field = nullptr; // nullptr: not served
    ValueKind kind = ValueKind::Text;
};

// The type the store declares for a field's column; "" when it does not say.
std::string DeclaredType(const std::optional<std::vector<StoreColumn>>& stored, const std::string& name) {
    if (stored)
        for (const StoreColumn& c : *stored)
            if (rtl::AnsiSameText(c.name, name)) return c.type;
    return {};
}

ValueKind KindOfField(const FieldInfo& f, const std::optional<std::vector<StoreColumn>>& stored) {
    return KindOfColumn(f.type, DeclaredType(stored, f.name));
}

// The CSV columns in the store's order, the fields Served and the store's other columns
// between them; the fields alone when the store does not tell its columns, or tells them
// without one of the fields.
std::vector<CsvColumn> CsvColumns(const std::vector<const FieldInfo*>& served,
                                  const std::optional<std::vector<StoreColumn>>& stored,
                                  const std::vector<std::string>& leftOut) {
    std::vector<CsvColumn> columns;
    const auto sameName = [](const std::string& a, const std::string& b) { return rtl::AnsiSameText(a, b); };
    if (stored) {
        std::size_t matched = 0;
        for (const StoreColumn& column : *stored) {
            const std::string& name = column.name;
            if (std::any_of(leftOut.begin(), leftOut.end(), [&](const auto& l) { return sameName(l, name); }))
                continue;
            const auto field = std::find_if(served.begin(), served.end(),
                                            [&](const FieldInfo* f) { return sameName(f->name, name); });
            if (field != served.end()) ++matched;
            if (field == served.end())
                columns.push_back({name, nullptr});
            else
                columns.push_back({name, *field, KindOfColumn((*field)->type, column.type)});
        }
        if (matched == served.size()) return columns;
        columns.clear();
    }
    for (const FieldInfo* f : served) columns.push_back({f->name, f, KindOfGdoType(f->type)});
    return columns;
}

} // namespace

std::optional<ReadOptions> ParseReadArguments(const std::vector<std::string>& args, std::string& why) {
    ReadOptions options;
    std::vector<std::string> positional;
    bool formatGiven = false, whereGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--where") {
            if (whereGiven || i + 1 >= args.size()) {
                why = "--where takes one filter";
                return std::nullopt;
            }
            whereGiven = true;
            options.where = args[++i];
        } else if (a == "--bbox") {
            if (options.bbox || i + 4 >= args.size()) {
                why = "--bbox takes XMIN YMIN XMAX YMAX";
                return std::nullopt;
            }
            std::vector<double> box(4);
            for (double& v : box) {
                if (!ParseNumber(args[++i], v)) {
                    why = "--bbox: '" + ShownName(args[i]) + "' is no number";
                    return std::nullopt;
                }
            }
            if (box[0] > box[2] || box[1] > box[3]) {
                why = "--bbox: XMIN must not exceed XMAX, nor YMIN YMAX";
                return std::nullopt;
            }
            options.bbox = box;
        } else if (a == "--fid" || a == "--limit") {
            const bool fid = a == "--fid";
            std::optional<long long>& value = fid ? options.fid : options.limit;
            long long number = 0;
            if (value || i + 1 >= args.size() || !ParseWhole(args[i + 1], fid, number)) {
                why = fid ? "--fid takes one whole number, the record's key"
                          : "--limit takes one whole number of records, 0 or more";
                if (!value && i + 1 < args.size()) why += ", not '" + ShownName(args[i + 1]) + "'";
                return std::nullopt;
            }
            value = number;
            ++i;
        } else if (a == "--format") {
            if (formatGiven || i + 1 >= args.size() || (args[i + 1] != "text" && args[i + 1] != "csv")) {
                why = "--format takes text or csv";
                return std::nullopt;
            }
            formatGiven = true;
            options.csv = args[++i] == "csv";
        } else if (a.starts_with("--")) {
            why = "unknown option '" + ShownName(a) + "'";
            return std::nullopt;
        } else {
            positional.push_back(a);
        }
    }
    if (options.fid && (whereGiven || options.bbox)) {
        // ogr2ogr's -fid passes over its filters; a filter given with it would be dropped unseen.
        why = "--fid reads the one record with that key: it takes no --where or --bbox";
        return std::nullopt;
    }
    if (positional.size() != 2) {
        why = "'read' takes a file and a feature class";
        return std::nullopt;
    }
    options.file = positional[0];
    options.featureClass = positional[1];
    return options;
}

int RunRead(const std::vector<std::string>& args) {
    std::string why;
    const std::optional<ReadOptions> parsed = ParseReadArguments(args, why);
    if (!parsed) {
        PrintError(why);
        std::fprintf(stderr,
                     "usage: gmhost read FILE.gpkg CLASS [--where FILTER] [--bbox XMIN YMIN XMAX YMAX] "
                     "[--fid N] [--limit N] [--format text|csv]\n");
        return kWrongCommandLine;
    }
    const ReadOptions& o = *parsed;
    try {
        ole::ComPtr<gdo::GDatabase> db;
        {
            LongStep step("opening '" + ShownName(o.file) + "'");
            // Read-only, as `info`: a user who only reads a file must find no byte of it changed
            // (opened for writing, the data server would add its modification-log tables).
            db = OpenDataFile(o.file, true);
        }
        std::string className;
        ole::ComPtr<gdo::GTableDef> def = FindTableDef(*db, o.featureClass, &className);
        if (!def)
            throw MainJobError("'" + ShownName(o.file) + "' has no feature class '" +
                               ShownName(o.featureClass) + "'");
        const std::string key = KeyFieldName(*def);

        std::string source = "SELECT * FROM " + SqlName(className);
        std::string where = o.where;
        if (o.fid) { // never with a filter (ParseReadArguments)
            if (key.empty())
                throw MainJobError("--fid: the feature class '" + ShownName(className) + "' has no key");
            if (key.find(", ") != std::string::npos)
                throw MainJobError("--fid: the key of the feature class '" + ShownName(className) +
                                   "' is of several fields (" + ShownName(key) + ")");
            where = SqlName(key) + " = " + std::to_string(*o.fid);
        }
        if (!where.empty()) source += " WHERE " + where;
        ole::ComPtr<gdo::GRecordset> rs;
        std::optional<LongStep> step(std::in_place,
                                     "reading the feature class '" + ShownName(className) + "'");
        if (o.bbox) {
            ole::ComPtr<gdo::GFields> defFields;
            CheckGdo(def->get_GFields(defFields.out()), "GTableDef.GFields");
            std::string geometryField;
            for (const FieldInfo& f : ReadFields(*defFields))
                if (IsGeometry(f) && geometryField.empty()) geometryField = f.name;
            if (geometryField.empty())
                throw MainJobError("--bbox: the feature class '" + ShownName(className) +
                                   "' has no geometry");
            const std::vector<double>& b = *o.bbox;
            rs = OpenRecordset(*db, source, ole::Variant::FromI4(kSpatialIntersects),
                               RectangleBlob(b[0], b[1], b[2], b[3]), geometryField);
        } else {
            rs = OpenRecordset(*db, source);
        }
        step.reset();
        ole::ComPtr<gdo::GFields> gfields;
        CheckGdo(rs->get_GFields(gfields.out()), "GRecordset.GFields");
        const std::vector<FieldInfo> fields = ReadFields(*gfields);

        // The geometry first as GDAL's WKT column; the feature id is GDAL's FID, no column.
        const FieldInfo* geometry = nullptr;
        std::vector<const FieldInfo*> columns;
        std::vector<std::string> leftOut; // the geometries and the feature id
        for (const FieldInfo& f : fields) {
            if (IsGeometry(f)) {
                if (!geometry) geometry = &f;
                leftOut.push_back(f.name);
                continue;
            }
            if (o.csv && f.name == key && gdo::IsAutoIncrAttribute(f.attributes)) {
                leftOut.push_back(f.name);
                continue;
            }
            columns.push_back(&f);
        }
        const std::optional<std::vector<StoreColumn>> stored = StoreColumns(*db, className);
        const std::vector<CsvColumn> csvColumns =
            o.csv ? CsvColumns(columns, stored, leftOut) : std::vector<CsvColumn>();
        std::vector<ValueKind> kinds; // of Columns
        for (const FieldInfo* f : columns) kinds.push_back(KindOfField(*f, stored));
        host::GeometryShape shape;
        if (geometry) shape.gdoType = geometry->subType;
        // Z and M as the column declares them, before a value is read: an empty value has no
        // coordinate to tell them.
        const bool declaredZ = geometry && FieldFlag(*geometry->field, "WRITEZ");
        const bool declaredM = geometry && FieldFlag(*geometry->field, "WRITEM");

        ole::ComPtr<gdo::GErrors> errors;
        CheckGdo(db->get_GErrors(errors.out()), "GErrors");
        host::GeometryText wkt;
        // The geometry's flags are read for each value: their names and property set once.
        const std::optional<FieldFlags> geometryFlags =
            geometry ? std::optional<FieldFlags>(std::in_place, *geometry->field) : std::nullopt;
        const ole::Bstr writeZ("WRITEZ"), writeM("WRITEM");
        long record = 0;
        // The WKT of the record's geometry: "" for none, and for one that cannot be read.
        const auto geometryText = [&]() -> std::string {
            return ValueText(*errors, *geometry, record, [&](const VARIANT& v) -> std::string {
                if (v.vt == VT_NULL) return {};
                // Z and M as the data server tells them for the value it read: a GeoPackage's
                // column may leave them to each value.
                shape.z = v.vt == VT_EMPTY ? declaredZ : geometryFlags->Get(writeZ);
                shape.m = v.vt == VT_EMPTY ? declaredM : geometryFlags->Get(writeM);
                return wkt.Text(v, shape);
            });
        };
        std::string line;
        // In a one-column file GDAL ends the header, and a row whose value is missing, with a
        // comma, so neither reads as an empty line.
        const bool oneColumn = csvColumns.size() + (geometry ? 1 : 0) == 1;
        if (o.csv) {
            if (geometry) line = "WKT";
            for (const CsvColumn& c : csvColumns) line += (line.empty() ? "" : ",") + CsvQuote(c.name, false);
            WriteOutput(line + (oneColumn ? ",\n" : "\n"));
        }
        const auto writeRecord = [&] {
            if (o.csv) {
                line.clear();
                if (geometry) {
                    // GDAL quotes every geometry but a missing one.
                    const std::string text = geometryText();
                    if (!text.empty()) {
                        line += '"';
                        line += text;
                        line += '"';
                    }
                }
                bool first = geometry == nullptr;
                for (const CsvColumn& c : csvColumns) {
                    if (!first) line += ',';
                    first = false;
                    const FieldInfo* f = c.field;
                    if (!f) continue;
                    line +=
                        ValueText(*errors, *f, record, [&](const VARIANT& v) { return CsvCell(v, c.kind); });
                }
                if (oneColumn && line.empty()) line += ',';
                line += '\n';
                WriteOutput(line);
                return;
            }
            line = "Record " + std::to_string(record) + "\n";
            for (std::size_t i = 0; i < columns.size(); ++i) {
                const FieldInfo* f = columns[i];
                line += "  " + ShownName(f->name) + " (" + GdoTypeName(f->type) + ") = " +
                        ValueText(*errors, *f, record,
                                  [&](const VARIANT& v) {
                                      return v.vt == VT_NULL ? "(null)" : PlainValue(v, kinds[i]);
                                  }) +
                        "\n";
            }
            if (geometry) {
                const std::string text = geometryText();
                line += "  " + ShownName(geometry->name) + " = " + (text.empty() ? "(null)" : text) + "\n";
            }
            WriteOutput(line);
        };
        if (!o.limit || *o.limit > 0)
            ForEachRow(*rs, [&] {
                ThrowIfStopped();
                ++record;
                try {
                    writeRecord();
                } catch (const OutputError&) {
                    throw;
                } catch (const Stopped&) {
                    throw;
                } catch (const std::exception& e) {
                    throw MainJobError("record " + std::to_string(record) + ": " + e.what());
                }
                return !o.limit || record < *o.limit;
            });
        ThrowIfStopped();
        if (!o.csv) WriteOutput(std::to_string(record) + " record(s)\n");
        return 0;
    } catch (const Stopped&) {
        return 1; // the host says why
    } catch (const std::exception& e) {
        PrintError(e.what());
        return 1;
    }
}

} // namespace qz::gmhost
