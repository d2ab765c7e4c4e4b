/*
 * Implements `gmhost read`. It parses the command line into ReadOptions, opens the file read-only
 * and resolves the feature class. It then opens a recordset for SELECT * with the optional WHERE
 * text and optional bounding-box spatial filter. Each row is written as soon as it is read, either
 * as a text block per record or as CSV with the geometry first as a WKT column. A stop request is
 * checked before each row, and an error inside a record is reported with its record number. Bad
 * arguments give exit code 2, any other failure 1.
 */
#include "tools/gmhost/ReadCommand.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "foundation/blob/GeometryBlobWriter.h"
#include "host/geometry/GeometryText.h"
#include "platform/gdo/GdoTypes.h"
#include "platform/ole/Bstr.h"
#include "tools/gmhost/CsvText.h"
#include "tools/gmhost/DataFileConnection.h"
#include "tools/gmhost/GdoReading.h"
#include "tools/gmhost/HostError.h"
#include "tools/gmhost/Output.h"
#include "tools/gmhost/StopControl.h"

namespace qz::gmhost {

namespace {

// Exit code for a command line that does not parse, kept apart from the 1 of a failed job.
constexpr int kWrongCommandLine = 2;
// The GDO spatial operator whose rows intersect the filter geometry, as GDAL's spatial filter.
constexpr LONG kSpatialIntersects = 3;

// Accepts only a whole string that strtod reads as a finite number in range: "1e3" passes, while
// "", "12abc", "inf" and an overflowing "1e999" fail.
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

} // namespace

// Options may come before, between or after the two positional arguments, and each option may be
// given at most once. On the first problem why is set and nothing is returned.
std::optional<ReadOptions> ParseReadArguments(const std::vector<std::string>& args, std::string& why) {
    ReadOptions options;
    std::vector<std::string> positional;
    bool formatGiven = false, whereGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--where") {
            // Refuses a second --where, and a --where that is the last argument.
            if (whereGiven || i + 1 >= args.size()) {
                why = "--where takes one filter";
                return std::nullopt;
            }
            whereGiven = true;
            options.where = args[++i];
        } else if (a == "--bbox") {
            // --bbox needs four more arguments after it. E.g. with --bbox at i=3, the list must
            // hold at least 8 arguments.
            if (options.bbox || i + 4 >= args.size()) {
                why = "--bbox takes XMIN YMIN XMAX YMAX";
                return std::nullopt;
            }
            std::vector<double> box(4);
            for (double& v : box) {
                if (!ParseNumber(args[++i], v)) {
                    why = "--bbox: '" + args[i] + "' is no number";
                    return std::nullopt;
                }
            }
            // Equal bounds pass, so the box may shrink to a line or a point, e.g. 5 5 5 5.
            if (box[0] > box[2] || box[1] > box[3]) {
                why = "--bbox: XMIN must not exceed XMAX, nor YMIN YMAX";
                return std::nullopt;
            }
            options.bbox = box;
        } else if (a == "--format") {
            // The value is checked here, so a wrong format name is refused just as a missing one
            // is.
            if (formatGiven || i + 1 >= args.size() || (args[i + 1] != "text" && args[i + 1] != "csv")) {
                why = "--format takes text or csv";
                return std::nullopt;
            }
            formatGiven = true;
            options.csv = args[++i] == "csv";
        } else if (a.starts_with("--")) {
            why = "unknown option '" + a + "'";
            return std::nullopt;
        } else {
            positional.push_back(a);
        }
    }
    // Exactly two positionals are taken, the file and then the feature class.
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
                     "[--format text|csv]\n");
        return kWrongCommandLine;
    }
    const ReadOptions& o = *parsed;
    try {
        ole::ComPtr<gdo::GDatabase> db;
        {
            LongStep step("opening '" + o.file + "'");
            db = OpenDataFile(o.file, true);
        }
        std::string className;
        // className receives the name FindTableDef found the class under; that name, not the one
        // typed, goes into the SQL and the messages below.
        ole::ComPtr<gdo::GTableDef> def = FindTableDef(*db, o.featureClass, &className);
        if (!def) throw MainJobError("'" + o.file + "' has no feature class '" + o.featureClass + "'");
        const std::string key = KeyFieldName(*def);

        std::string source = "SELECT * FROM " + SqlName(className);
        // The filter text goes into the SQL as typed, and the data server accepts or refuses its
        // syntax.
        if (!o.where.empty()) source += " WHERE " + o.where;
        ole::ComPtr<gdo::GRecordset> rs;
        // Kept in an optional so that reset() can end it once the recordset is open, before any
        // row is written.
        std::optional<LongStep> step(std::in_place, "reading the feature class '" + className + "'");
        if (o.bbox) {
            ole::ComPtr<gdo::GFields> defFields;
            CheckGdo(def->get_GFields(defFields.out()), "GTableDef.GFields");
            std::string geometryField;
            // The filter applies to the first geometry field of the table definition, so a class
            // without one cannot take --bbox.
            for (const FieldInfo& f : ReadFields(*defFields))
                if (IsGeometry(f) && geometryField.empty()) geometryField = f.name;
            if (geometryField.empty())
                throw MainJobError("--bbox: the feature class '" + className + "' has no geometry");
            const std::vector<double>& b = *o.bbox;
            // The spatial operator, the rectangle blob and the geometry field's name go to
            // OpenRecordset along with the SQL.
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
        // The first geometry field becomes the WKT column, and every further geometry field is
        // left out of the output.
        std::vector<const FieldInfo*> columns;
        for (const FieldInfo& f : fields) {
            if (IsGeometry(f)) {
                if (!geometry) geometry = &f;
                continue;
            }
            // In CSV the auto-increment key field is left out; the text form keeps it.
            if (o.csv && f.name == key && gdo::IsAutoIncrAttribute(f.attributes)) continue;
            columns.push_back(&f);
        }
        host::GeometryShape shape;
        // Only the subtype is fixed here; Z and M are set again for each value below.
        if (geometry) shape.gdoType = geometry->subType;

        ole::ComPtr<gdo::GErrors> errors;
        CheckGdo(db->get_GErrors(errors.out()), "GErrors");
        host::GeometryText wkt;
        // The 1-based number of the current record, raised before the record is written and passed
        // to ValueText with the GErrors collection.
        long record = 0;
        // The WKT of the record's geometry: "" for none, and for one that cannot be read.
        const auto geometryText = [&]() -> std::string {
            return ValueText(*errors, *geometry, record, [&](const VARIANT& v) -> std::string {
                if (v.vt == VT_NULL) return {};
                // Z and M as the data server tells them for the value it read: a GeoPackage's
                // column may leave them to each value.
                shape.z = FieldFlag(*geometry->field, "WRITEZ");
                shape.m = FieldFlag(*geometry->field, "WRITEM");
                return wkt.Text(v, shape);
            });
        };
        std::string line;
        // In a one-column file GDAL ends the header, and a row whose value is missing, with a
        // comma, so neither reads as an empty line.
        const bool oneColumn = columns.size() + (geometry ? 1 : 0) == 1;
        if (o.csv) {
            if (geometry) line = "WKT";
            // Attribute names go through CsvQuote, while the WKT header is written as it is.
            for (const FieldInfo* f : columns) line += (line.empty() ? "" : ",") + CsvQuote(f->name, false);
            WriteOutput(line + (oneColumn ? ",\n" : "\n"));
        }
        const auto writeRecord = [&] {
            if (o.csv) {
                line.clear();
                if (geometry) {
                    // GDAL quotes every geometry but a missing one.
                    const std::string text = geometryText();
                    if (!text.empty()) line = "\"" + text + "\"";
                }
                // first starts true only when there is no geometry column, so with one, every
                // attribute cell is preceded by a comma even when the WKT cell is empty.
                bool first = geometry == nullptr;
                for (const FieldInfo* f : columns) {
                    if (!first) line += ',';
                    first = false;
                    line += ValueText(*errors, *f, record,
                                      [&](const VARIANT& v) { return CsvCell(v, KindOfGdoType(f->type)); });
                }
                // Only an all-empty row of a one-column file gets the trailing comma, e.g. a null
                // geometry gives ",\n".
                WriteOutput(line + (oneColumn && line.empty() ? ",\n" : "\n"));
                return;
            }
            // Text form: a header line per record, then one line per attribute with its GDO type
            // name, then the geometry last, all written at once.
            line = "Record " + std::to_string(record) + "\n";
            for (const FieldInfo* f : columns) {
                line +=
                    "  " + f->name + " (" + GdoTypeName(f->type) + ") = " +
                    ValueText(*errors, *f, record,
                              [&](const VARIANT& v) {
                                  return v.vt == VT_NULL ? "(null)" : PlainValue(v, KindOfGdoType(f->type));
                              }) +
                    "\n";
            }
            if (geometry) {
                const std::string text = geometryText();
                line += "  " + geometry->name + " = " + (text.empty() ? "(null)" : text) + "\n";
            }
            WriteOutput(line);
        };
        ForEachRow(*rs, [&] {
            // Checked before counting, so when a stop ends the loop, record holds the number of
            // rows written so far.
            ThrowIfStopped();
            ++record;
            try {
                writeRecord();
            } catch (const OutputError&) {
                throw;
            } catch (const std::exception& e) {
                throw MainJobError("record " + std::to_string(record) + ": " + e.what());
            }
        });
        // A stop that arrives after the last row still ends the job without the closing count
        // line.
        ThrowIfStopped();
        // Only the text form ends with the record count; CSV output has no footer line.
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
