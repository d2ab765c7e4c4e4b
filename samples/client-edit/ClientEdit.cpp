// client-edit FILE.gpkg CLASS KEY-FIELD KEY FIELD VALUE: sets FIELD of the record of CLASS whose
// KEY-FIELD holds KEY to VALUE in one transaction, then reads the record back and prints the
// value before and after. Exit code 0 done, 1 a failure (output that could not be written
// included), 2 a wrong command line.
//
// A client as any program outside the tree writes one: it sees the installed interface only
// (the platform library, the GDO interfaces and the OLE types), and gets the GeoPackage data
// server by its ProgID through the registry that `gmhost register` filled, as a host does.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/gdo/GDatabase.h"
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

std::string Text(const VARIANT& value) {
    if (value.vt == VT_NULL || value.vt == VT_EMPTY) return "Null";
    ole::Variant text;
    if (FAILED(VariantChangeType(&text, &value, 0, VT_BSTR))) return "(no text)";
    return ole::Utf8FromBstr(text.bstrVal);
}

ole::ComPtr<gdo::GField> Field(gdo::GRecordset& rs, const std::string& name) {
    ole::ComPtr<gdo::GFields> fields;
    Check(rs.get_GFields(fields.out()), "GRecordset.GFields");
    ole::ComPtr<gdo::GField> field;
    Check(fields->get_Item(ole::Variant::FromString(name), field.out()), "GFields.Item(" + name + ")");
    return field;
}

std::string Value(gdo::GRecordset& rs, const std::string& name) {
    ole::Variant value;
    Check(Field(rs, name)->get_Value(&value), "GField.Value(" + name + ")");
    return Text(value);
}

// Moves to the first record whose field Name holds Value; raises when there is none.
void MoveTo(gdo::GRecordset& rs, const std::string& name, const std::string& value) {
    VARIANT_BOOL eof = VARIANT_FALSE;
    Check(rs.get_EOF(&eof), "EOF");
    if (eof == VARIANT_FALSE) Check(rs.raw_MoveFirst(), "MoveFirst");
    for (Check(rs.get_EOF(&eof), "EOF"); eof == VARIANT_FALSE; Check(rs.get_EOF(&eof), "EOF")) {
        if (Value(rs, name) == value) return;
        Check(rs.raw_MoveNext(), "MoveNext");
    }
    throw Failure("no record with " + name + " = " + value);
}

ole::ComPtr<gdo::GRecordset> Open(gdo::GDatabase& db, const std::string& name) {
    const ole::Variant missing = ole::Variant::Missing();
    ole::ComPtr<gdo::GRecordset> rs;
    Check(db.raw_OpenRecordset(ole::Bstr(name).get(), missing, missing, missing, missing, missing, rs.out()),
          "OpenRecordset(" + name + ")");
    if (!rs) throw Failure("OpenRecordset(" + name + ") gave no recordset");
    return rs;
}

ole::ComPtr<gdo::GDatabase> OpenDatabase(const std::string& file) {
    ole::ComPtr<gdo::GDatabase> db;
    if (FAILED(ole::CreateObject(kDataServer, db)))
        throw Failure(std::string("the data server ") + kDataServer +
                      " cannot be created: register the libraries with gmhost register");
    const ole::Variant missing = ole::Variant::Missing();
    Check(
        db->raw_OpenDatabase(ole::Bstr(file).get(), missing, ole::Variant::FromBool(false), missing, missing),
        "OpenDatabase(" + file + ")");
    return db;
}

struct Request {
    std::string file, table, keyField, key, field, value;
};

void Edit(const Request& r) {
    ole::ComPtr<gdo::GDatabase> db = OpenDatabase(r.file);
    Check(db->raw_BeginTrans(), "BeginTrans");
    ole::ComPtr<gdo::GRecordset> rs = Open(*db, r.table);
    MoveTo(*rs, r.keyField, r.key);
    const std::string before = Value(*rs, r.field);
    Check(rs->raw_Edit(), "Edit");
    Check(Field(*rs, r.field)->put_Value(ole::Variant::FromString(r.value)), "set " + r.field);
    Check(rs->raw_Update(), "Update");
    Check(db->raw_CommitTrans(ole::Variant::Missing()), "CommitTrans");

    // What the store holds now, through a recordset of its own.
    ole::ComPtr<gdo::GRecordset> after = Open(*db, r.table);
    MoveTo(*after, r.keyField, r.key);
    std::printf("%s %s = %s: %s was %s, is %s\n", r.table.c_str(), r.keyField.c_str(), r.key.c_str(),
                r.field.c_str(), before.c_str(), Value(*after, r.field).c_str());
    Check(db->raw_Close(), "Close");
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fprintf(stderr, "usage: client-edit FILE.gpkg CLASS KEY-FIELD KEY FIELD VALUE\n");
        return 2;
    }
    try {
        Edit({argv[1], argv[2], argv[3], argv[4], argv[5], argv[6]});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "client-edit: %s\n", e.what());
        return 1;
    }
    // The edit is committed either way; a report that did not reach its reader is a failure
    // all the same, so that a script does not take a full disk for a printed report.
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    const int why = errno;
    if (!flushed || std::ferror(stdout)) {
        std::fprintf(stderr, "client-edit: the output could not be written%s%s\n", why ? ": " : "",
                     why ? std::strerror(why) : "");
        return 1;
    }
    return 0;
}
