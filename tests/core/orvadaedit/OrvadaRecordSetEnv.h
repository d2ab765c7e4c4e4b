#pragma once
// A recordset over a temporal view of the stand-in, opened as a back end opens it on a
// database that connected to the store, and short forms for driving it through its COM
// members as GeoMedia does.
#include "platform/dac/Query.h"
#include "platform/gdo/GRecordset.h"
#include "platform/ole/objects/ErrorInfo.h"
#include "tests/core/orvadaedit/OrvadaEnv.h"
#include "tests/core/orvadaedit/OrvadaRecordSet.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace qz::test {

using ole::ComPtr;
using ole::Variant;

inline std::string TakeError() {
    ole::ErrorText e;
    ole::TakeErrorText(e);
    return e.description;
}

inline ole::ComPtr<gdo::GField> FieldOf(gdo::GRecordset& rs, const std::string& name) {
    ComPtr<gdo::GFields> fields;
    EXPECT_EQ(rs.get_GFields(fields.out()), S_OK);
    ComPtr<gdo::GField> f;
    EXPECT_EQ(fields->get_Item(Variant::FromString(name), f.out()), S_OK) << name;
    return f;
}

// A recordset over a temporal view of the stand-in, opened as a back end opens it.
struct RecordSetEnv {
    // `before` changes the store before the database connects.
    RecordSetEnv(OvDialect dialect, const std::string& view,
                 const std::function<void(OrvadaServer&)>& before = nullptr)
        : server(dialect) {
        if (before) before(server);
        db = ole::MakeComObject<TOrvadaTestDatabase>();
        db->Attach(server);
        db->SetPrimKeyCache(server.T(view), "GDO_GID");
        rs = ole::MakeComObject<TOrvadaTestRecordSet>(db.get(), server.T(view));
        const Variant none;
        EXPECT_EQ(rs->raw_Open(none, none, none, none, none), S_OK) << TakeError();
        server.ClearLog();
    }

    // Runs a member; its failure becomes the case's error (the first one counts).
    bool Ok(HRESULT hr) {
        if (SUCCEEDED(hr)) return true;
        const std::string message = TakeError();
        if (error.empty()) error = message.empty() ? "failed without a message" : message;
        return false;
    }
    void At(int64_t attId) {
        for (Ok(rs->raw_MoveFirst()); !rs->Get_EOF(); Ok(rs->raw_MoveNext()))
            if (Number("ID") == attId) return;
        throw std::runtime_error("no row with ID " + std::to_string(attId));
    }
    void Put(const std::string& field, const Variant& value) { Ok(FieldOf(*rs, field)->put_Value(value)); }
    Variant Get(const std::string& field) {
        Variant v;
        EXPECT_EQ(FieldOf(*rs, field)->get_Value(&v), S_OK) << field << ": " << TakeError();
        return v;
    }
    int64_t Number(const std::string& field) {
        const Variant v = Get(field);
        Variant n;
        if (v.vt == VT_NULL || FAILED(::VariantChangeType(&n, &v, 0, VT_I8))) return -1;
        return n.llVal;
    }
    void SetContext(rtl::TDateTime von) { server.context.von = server.context.geomVon = von; }
    // Edit, one attribute, Update; CancelUpdate when Update fails, as GeoMedia does.
    void EditAtt(const std::string& field, const Variant& value) {
        Ok(rs->raw_Edit());
        Put(field, value);
        if (!Ok(rs->raw_Update())) Ok(rs->raw_CancelUpdate());
    }

    OrvadaServer server;
    ComPtr<TOrvadaTestDatabase> db;
    ComPtr<TOrvadaTestRecordSet> rs;
    std::string error;
    // A row the case inserted: its bookmark (LastModified) and the name it was given.
    Variant inserted;
    std::string insertedName;
};

inline ole::Variant Bytes(const std::string& b) {
    return Variant::FromBytes(b.data(), b.size());
}

} // namespace qz::test
