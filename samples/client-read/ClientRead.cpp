// client-read FILE.gpkg: lists the feature classes of a GeoPackage as the data server serves
// them and prints each record's geometry as ISO WKT, one line a record:
//
//   parcels: geometry geom, key fid
//     fid 1: POLYGON ((1000 340000,1100 340000,...))
//   owners: no geometry, key fid
//
// A geometry the data server cannot read (a TIN or a polyhedral surface, which GeoMedia's
// geometry model has no kind for) is printed as Null, with a warning on standard error naming
// the class, the record and the field and the data server's reason, and the listing reads on,
// as `gmhost read` does:
//
//   client-read: warning: tins fid 2, field geom: <reason>; read as Null
//
// Exit code 0 done (also with such warnings), 1 a failure (output that could not be written
// included), 2 a wrong command line.
//
// A client as any program outside the tree writes one: it sees the installed interface only
// (the platform library, the GDO interfaces, the OLE types and the client library's geometry
// text) and gets the GeoPackage data server by its ProgID through the registry that
// `gmhost register` filled, with the data server's settings at their defaults. Its collections
// count from 0; the classes come from the GeoPackage's catalogue (see Classes).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "client/GeometryText.h"
#include "platform/gdo/ExtendedPropertySet.h"
#include "platform/gdo/GDatabase.h"
#include "platform/gdo/GdoTypes.h"
#include "platform/ole/activation/Activation.h"
#include "platform/ole/objects/ErrorInfo.h"
#include "platform/ole/values/Bstr.h"
#include "platform/ole/values/Variant.h"

namespace {

using namespace qz;

constexpr const char* kDataServer = "QZGDO.GeoPackage";

class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Raises with what a failed call left as error info, else with its HRESULT.
void Check(HRESULT hr, const std::string& what) {
    if (SUCCEEDED(hr)) return;
    ole::ErrorText text;
    if (ole::TakeErrorText(text) && !text.description.empty()) throw Failure(what + ": " + text.description);
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
    throw Failure(what + " failed: " + code);
}

// Why a call failed: what it left as error info, else its HRESULT.
std::string Reason(HRESULT hr) {
    ole::ErrorText text;
    if (ole::TakeErrorText(text) && !text.description.empty()) return text.description;
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
    return code;
}

std::string Take(BSTR text) {
    std::string utf8 = text ? ole::Utf8FromBstr(text) : std::string();
    SysFreeString(text);
    return utf8;
}

std::string Text(const VARIANT& value) {
    if (value.vt == VT_NULL || value.vt == VT_EMPTY) return "Null";
    ole::Variant text;
    if (FAILED(VariantChangeType(&text, &value, 0, VT_BSTR))) return "(no text)";
    return ole::Utf8FromBstr(text.bstrVal);
}

std::string Name(gdo::GField& field) {
    BSTR name = nullptr;
    Check(field.get_Name(&name), "GField.Name");
    return Take(name);
}

// The first geometry field of a collection of fields; null when there is none.
ole::ComPtr<gdo::GField> GeometryField(gdo::GFields& fields) {
    LONG count = 0;
    Check(fields.get_Count(&count), "GFields.Count");
    for (LONG i = 0; i < count; ++i) {
        ole::ComPtr<gdo::GField> field;
        Check(fields.get_Item(ole::Variant::FromI4(i), field.out()), "GFields.Item");
        SHORT type = 0;
        Check(field->get_Type(&type), "GField.Type");
        if (type == gdo::GdoType::SpatialGeometry || type == gdo::GdoType::GraphicGeometry) return field;
    }
    return {};
}

// The key: the first field of the table definition's primary index; "" when it has none.
std::string KeyField(gdo::GTableDef& def) {
    ole::ComPtr<gdo::GIndexes> indexes;
    Check(def.get_GIndexes(indexes.out()), "GTableDef.GIndexes");
    LONG count = 0;
    Check(indexes->get_Count(&count), "GIndexes.Count");
    for (LONG i = 0; i < count; ++i) {
        ole::ComPtr<gdo::GIndex> index;
        Check(indexes->get_Item(ole::Variant::FromI4(i), index.out()), "GIndexes.Item");
        VARIANT_BOOL primary = VARIANT_FALSE;
        Check(index->get_Primary(&primary), "GIndex.Primary");
        if (primary == VARIANT_FALSE) continue;
        ole::ComPtr<gdo::GFields> fields;
        Check(index->get_GFields(fields.out()), "GIndex.GFields");
        ole::ComPtr<gdo::GField> first;
        Check(fields->get_Item(ole::Variant::FromI4(0), first.out()), "GIndex.GFields.Item(0)");
        return Name(*first);
    }
    return {};
}

// A true/false extended property of a field (WRITEZ, WRITEM); false when it has none.
bool Flag(gdo::GField& field, const char* name) {
    ole::ComPtr<IDispatch> extension;
    if (FAILED(field.raw_GetExtension(ole::Bstr("ExtendedPropertySet").get(), extension.out())) || !extension)
        return false;
    ole::ComPtr<gdo::ExtendedPropertySet> properties;
    if (FAILED(extension->QueryInterface(gdo::ExtendedPropertySet::kIid, properties.outVoid()))) return false;
    ole::Variant value;
    return SUCCEEDED(properties->raw_GetPropertyValue(ole::Bstr(name).get(), &value)) &&
           value.vt == VT_BOOL && value.boolVal != VARIANT_FALSE;
}

ole::ComPtr<gdo::GField> Field(gdo::GRecordset& rs, const std::string& name) {
    ole::ComPtr<gdo::GFields> fields;
    Check(rs.get_GFields(fields.out()), "GRecordset.GFields");
    ole::ComPtr<gdo::GField> field;
    Check(fields->get_Item(ole::Variant::FromString(name), field.out()), "GFields.Item(" + name + ")");
    return field;
}

// A recordset of a table, or of a SELECT the data server hands to the store.
ole::ComPtr<gdo::GRecordset> Open(gdo::GDatabase& db, const std::string& source) {
    const ole::Variant missing = ole::Variant::Missing();
    ole::ComPtr<gdo::GRecordset> rs;
    Check(
        db.raw_OpenRecordset(ole::Bstr(source).get(), missing, missing, missing, missing, missing, rs.out()),
        "OpenRecordset(" + source + ")");
    if (!rs) throw Failure("OpenRecordset(" + source + ") gave no recordset");
    return rs;
}

// Calls Record at every record from the first, which reads the recordset's fields.
template <class F> void ForEachRecord(gdo::GRecordset& rs, F&& record) {
    VARIANT_BOOL eof = VARIANT_FALSE;
    Check(rs.get_EOF(&eof), "EOF");
    if (eof == VARIANT_FALSE) Check(rs.raw_MoveFirst(), "MoveFirst");
    for (Check(rs.get_EOF(&eof), "EOF"); eof == VARIANT_FALSE; Check(rs.get_EOF(&eof), "EOF")) {
        record();
        Check(rs.raw_MoveNext(), "MoveNext");
    }
}

// Every record of the class: its key and its geometry's WKT.
void PrintRecords(gdo::GDatabase& db, const std::string& table, const std::string& geometryName,
                  const std::string& keyName) {
    ole::ComPtr<gdo::GRecordset> rs = Open(db, table);
    const ole::ComPtr<gdo::GField> geometry = Field(*rs, geometryName);
    const ole::ComPtr<gdo::GField> key = keyName.empty() ? ole::ComPtr<gdo::GField>() : Field(*rs, keyName);
    client::GeometryShape shape;
    Check(geometry->get_SubType(&shape.gdoType), "GField.SubType");
    client::GeometryText wkt;

    long record = 0;
    ForEachRecord(*rs, [&] {
        std::string id = "record " + std::to_string(++record);
        if (key) {
            ole::Variant value;
            Check(key->get_Value(&value), "GField.Value(" + keyName + ")");
            id = keyName + " " + Text(value);
        }
        // One geometry the data server or the client library cannot read costs that value
        // alone: the records after it are read as before.
        std::string text, why;
        ole::Variant value;
        if (const HRESULT hr = geometry->get_Value(&value); FAILED(hr)) {
            why = Reason(hr);
        } else {
            // Whether the value has Z and M is the field's word for the value just read.
            shape.z = Flag(*geometry, "WRITEZ");
            shape.m = Flag(*geometry, "WRITEM");
            try {
                text = wkt.Wkt(value, shape);
            } catch (const std::exception& e) {
                why = e.what();
            }
        }
        if (!why.empty()) {
            // The records printed so far come first, as a reader of both streams expects.
            std::fflush(stdout);
            std::fprintf(stderr, "client-read: warning: %s %s, field %s: %s; read as Null\n", table.c_str(),
                         id.c_str(), geometryName.c_str(), why.c_str());
        }
        std::printf("  %s: %s\n", id.c_str(), text.empty() ? "Null" : text.c_str());
    });
}

// A GeoPackage's classes as its catalogue lists them. The data server also serves them with
// GDO's metadata (the feature table GFeatures, named in GAliasTable), but under its default
// settings it keeps that metadata in a temporary database only a host reads (DoDummyCS, see
// the client guide); the catalogue reads the same under every setting.
std::vector<std::string> Classes(gdo::GDatabase& db) {
    ole::ComPtr<gdo::GRecordset> rs = Open(db, "SELECT table_name FROM gpkg_contents");
    const ole::ComPtr<gdo::GField> name = Field(*rs, "table_name");
    std::vector<std::string> names;
    ForEachRecord(*rs, [&] {
        ole::Variant value;
        Check(name->get_Value(&value), "GField.Value(table_name)");
        names.push_back(Text(value));
    });
    return names;
}

void List(const std::string& file) {
    ole::ComPtr<gdo::GDatabase> db;
    if (FAILED(ole::CreateObject(kDataServer, db)))
        throw Failure(std::string("the data server ") + kDataServer +
                      " cannot be created: register the libraries with gmhost register");
    // Name, Exclusive, ReadOnly, ModTrack, Connect: a GeoPackage is named by its path; read-only,
    // the data server writes nothing into the file (read-write, it adds its modification log).
    const ole::Variant missing = ole::Variant::Missing();
    Check(
        db->raw_OpenDatabase(ole::Bstr(file).get(), missing, ole::Variant::FromBool(true), missing, missing),
        "OpenDatabase(" + file + ")");

    ole::ComPtr<gdo::GTableDefs> defs;
    Check(db->get_GTableDefs(defs.out()), "GTableDefs");
    for (const std::string& name : Classes(*db)) {
        // Item by name fails for a table the data server does not serve (a tile matrix).
        ole::ComPtr<gdo::GTableDef> def;
        if (FAILED(defs->get_Item(ole::Variant::FromString(name), def.out()))) {
            ole::ErrorText why;
            ole::TakeErrorText(why);
            std::printf("%s: not served (%s)\n", name.c_str(), why.description.c_str());
            continue;
        }
        ole::ComPtr<gdo::GFields> fields;
        Check(def->get_GFields(fields.out()), "GTableDef.GFields");
        const ole::ComPtr<gdo::GField> geometry = GeometryField(*fields);
        const std::string key = KeyField(*def);
        const std::string keyText = key.empty() ? "no key" : "key " + key;
        if (!geometry) {
            std::printf("%s: no geometry, %s\n", name.c_str(), keyText.c_str());
            continue;
        }
        const std::string geometryName = Name(*geometry);
        std::printf("%s: geometry %s, %s\n", name.c_str(), geometryName.c_str(), keyText.c_str());
        PrintRecords(*db, name, geometryName, key);
    }
    Check(db->raw_Close(), "Close");
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: client-read FILE.gpkg\n");
        return 2;
    }
    try {
        List(argv[1]);
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "client-read: %s\n", e.what());
        return 1;
    }
    // A listing that did not reach its reader is a failure, so that a script does not take a
    // full disk for a printed listing.
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    const int why = errno;
    if (!flushed || std::ferror(stdout)) {
        std::fprintf(stderr, "client-read: the output could not be written%s%s\n", why ? ": " : "",
                     why ? std::strerror(why) : "");
        return 1;
    }
    return 0;
}
