#pragma once
// An edit as a client program outside the tree makes it (samples/client-edit): the GeoPackage
// data server created by its ProgID through the registry QZ_REGISTRY_DIR names, the file opened
// for writing, the changes made in one transaction and committed. The first call refused rolls
// the transaction back and is the result, with the data server's error text.
#include "platform/gdo/GDatabase.h"
#include "platform/gdo/GField.h"
#include "platform/gdo/GRecordset.h"
#include "platform/ole/activation/Activation.h"
#include "platform/ole/objects/ErrorInfo.h"
#include "platform/ole/values/Bstr.h"
#include "platform/ole/values/Variant.h"

#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace qz::test {

// The record whose field `keyField` holds `key` gets `values`; with no key field, a new record.
struct ClientChange {
    std::string keyField, key;
    std::vector<std::pair<std::string, std::string>> values;
};

namespace client_detail {

class Refused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline void Check(HRESULT hr, const std::string& what) {
    if (SUCCEEDED(hr)) return;
    ole::ErrorText text;
    if (ole::TakeErrorText(text) && !text.description.empty()) throw Refused(what + ": " + text.description);
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
    throw Refused(what + " failed: " + code);
}

inline ole::ComPtr<gdo::GField> Field(gdo::GRecordset& rs, const std::string& name) {
    ole::ComPtr<gdo::GFields> fields;
    Check(rs.get_GFields(fields.out()), "GRecordset.GFields");
    ole::ComPtr<gdo::GField> field;
    Check(fields->get_Item(ole::Variant::FromString(name), field.out()), "GFields.Item(" + name + ")");
    return field;
}

inline std::string Text(gdo::GRecordset& rs, const std::string& name) {
    ole::Variant value;
    Check(Field(rs, name)->get_Value(&value), "GField.Value(" + name + ")");
    if (value.vt == VT_NULL || value.vt == VT_EMPTY) return "Null";
    ole::Variant text;
    if (FAILED(VariantChangeType(&text, &value, 0, VT_BSTR))) return "(no text)";
    return ole::Utf8FromBstr(text.bstrVal);
}

// Moves to the first record whose field holds the value; false when there is none.
inline bool MoveTo(gdo::GRecordset& rs, const std::string& field, const std::string& value) {
    VARIANT_BOOL eof = VARIANT_FALSE;
    Check(rs.get_EOF(&eof), "EOF");
    if (!eof) Check(rs.raw_MoveFirst(), "MoveFirst");
    for (Check(rs.get_EOF(&eof), "EOF"); !eof; Check(rs.get_EOF(&eof), "EOF")) {
        if (Text(rs, field) == value) return true;
        Check(rs.raw_MoveNext(), "MoveNext");
    }
    return false;
}

inline ole::ComPtr<gdo::GRecordset> Open(gdo::GDatabase& db, const std::string& table) {
    const ole::Variant missing = ole::Variant::Missing();
    ole::ComPtr<gdo::GRecordset> rs;
    Check(db.raw_OpenRecordset(ole::Bstr(table).get(), missing, missing, missing, missing, missing, rs.out()),
          "OpenRecordset(" + table + ")");
    if (!rs) throw Refused("OpenRecordset(" + table + ") gave no recordset");
    return rs;
}

// The file opened for writing through the data server the registry names; null, with the
// reason in `refused`, when it cannot be.
inline ole::ComPtr<gdo::GDatabase> OpenForWriting(const std::string& file, std::string& refused) {
    ole::ComPtr<gdo::GDatabase> db;
    if (FAILED(ole::CreateObject("QZGDO.GeoPackage", db))) {
        refused = "QZGDO.GeoPackage cannot be created";
        return {};
    }
    const ole::Variant missing = ole::Variant::Missing();
    try {
        Check(db->raw_OpenDatabase(ole::Bstr(file).get(), missing, ole::Variant::FromBool(false), missing,
                                   missing),
              "OpenDatabase");
    } catch (const Refused& e) {
        refused = e.what();
        return {};
    }
    return db;
}

} // namespace client_detail

// Empty when the changes were committed; else the call refused and why.
inline std::string ClientEdit(const std::string& file, const std::string& table,
                              const std::vector<ClientChange>& changes) {
    using namespace client_detail;
    std::string refused;
    ole::ComPtr<gdo::GDatabase> db = OpenForWriting(file, refused);
    if (!db) return refused;
    bool inTransaction = false;
    try {
        Check(db->raw_BeginTrans(), "BeginTrans");
        inTransaction = true;
        for (const ClientChange& change : changes) {
            ole::ComPtr<gdo::GRecordset> rs = Open(*db, table);
            if (change.keyField.empty()) {
                Check(rs->raw_AddNew(), "AddNew");
            } else {
                if (!MoveTo(*rs, change.keyField, change.key))
                    throw Refused("no record with " + change.keyField + " = " + change.key);
                Check(rs->raw_Edit(), "Edit");
            }
            for (const auto& [field, value] : change.values)
                Check(Field(*rs, field)->put_Value(ole::Variant::FromString(value)), "set " + field);
            Check(rs->raw_Update(), "Update");
        }
        Check(db->raw_CommitTrans(ole::Variant::Missing()), "CommitTrans");
    } catch (const Refused& e) {
        refused = e.what();
        if (inTransaction) db->raw_Rollback();
    }
    db->raw_Close();
    return refused;
}

// The value of `field` in the record of `table` whose `keyField` holds `key`, read through the
// data server: "(no record)" when there is none, "(refused: ...)" when the read is refused.
inline std::string ClientValue(const std::string& file, const std::string& table, const std::string& keyField,
                               const std::string& key, const std::string& field) {
    using namespace client_detail;
    std::string refused;
    ole::ComPtr<gdo::GDatabase> db = OpenForWriting(file, refused);
    if (!db) return "(refused: " + refused + ")";
    std::string value;
    try {
        ole::ComPtr<gdo::GRecordset> rs = Open(*db, table);
        value = MoveTo(*rs, keyField, key) ? Text(*rs, field) : "(no record)";
    } catch (const Refused& e) {
        value = std::string("(refused: ") + e.what() + ")";
    }
    db->raw_Close();
    return value;
}

} // namespace qz::test
