#pragma once
// The Oracle data servers as the host uses them: the built library registered into a fresh
// registry, a stand-in store built by this process in a server folder of its own, and the
// host's connection of the class a data-server entry ("QZ Oracle Object", ...) names, opened
// for writing on that store as a user's document opens it. Everything after that goes through
// the GDO interfaces the library hands out; the store is checked by this process directly.
#include "foundation/blob/GeometryBlob.h"
#include "foundation/blob/GeometryBlobReader.h"
#include "foundation/util/Variants_QZ.h"
#include "host/connections/Connection.h"
#include "platform/gdo/GDatabase.h"
#include "platform/gdo/GRecordset.h"
#include "platform/ole/objects/ComObject.h"
#include "platform/ole/objects/ErrorInfo.h"
#include "platform/ole/values/Bstr.h"
#include "platform/registry/Registry.h"
#include "platform/server/OracleConnection.h"
#include "tests/backends/oracle/support/OracleStandIn.h"
#include "tests/e2e/support/RegisteredHostTest.h"
#include "tests/support/GdoRows.h"
#include "tests/support/ServerStandIn.h"
#include "tests/support/Squares.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace qz::test {

inline ole::ComPtr<host::TGMConnection>
OpenRegisteredConnection(const std::string& entry, const std::string& name, const std::string& connectInfo) {
    registry::TRegistry reg(registry::HKey::LocalMachine);
    // Each item of an entry is a sub-key whose default value holds the text.
    if (!reg.OpenKey("\\SOFTWARE\\GDO\\" + entry + "\\1.0\\DatabaseClass", false))
        throw std::runtime_error("no registry entry " + entry);
    host::ConnectionSettings settings;
    settings.name = name;
    settings.type = reg.ReadString("");
    settings.location = name;
    settings.connectInfo = connectInfo;
    auto connection = ole::MakeComObject<host::TGMConnection>(nullptr, settings);
    connection->Open(1);
    return connection;
}

inline std::string Text(const VARIANT& v) {
    return v.vt == VT_BSTR ? ole::Utf8FromBstr(v.bstrVal) : std::string("<not a text>");
}

inline ole::Variant SquareBlob(double x, double y, double side) {
    return StringAlsVarByteArray(blob::Square(x, y, side));
}

// The exterior ring's first corner of an area blob.
inline XYZ FirstCorner(const ole::Variant& value) {
    const BlobGeometry g = DecodeGeometryBlob(VarByteArrayAlsString(value));
    if (const auto* p = std::get_if<PolygonBody>(&g.Body); p && !p->Punkte.empty()) return p->Punkte.front();
    ADD_FAILURE() << "no polygon";
    return {};
}

class OracleHostTest : public RegisteredHostTest {
protected:
    // The library registered, the store of `user` on `host` made by `build`, and the host's
    // connection of `entry` opened on it with login@host.
    void ConnectHost(const std::string& entry, const std::string& host, const std::string& user,
                     const std::string& login, const std::function<void(server::OracleConnection&)>& build) {
        ASSERT_NO_FATAL_FAILURE(RegisterWithHost({QZGDO_LIBRARY}));
        store_ = NewOracleStore(host, user);
        build(*store_);
        connection_ = OpenRegisteredConnection(entry, user, login + "@" + host);
        database_ = connection_->Database();
        ASSERT_TRUE(database_);
    }
    void TearDown() override {
        database_.Reset();
        connection_.Reset();
        store_.reset();
        RegisteredHostTest::TearDown();
    }

    ole::ComPtr<gdo::GRecordset> Open(const std::string& name, const VARIANT& spatialOp = ole::Variant(),
                                      const VARIANT& filter = ole::Variant()) {
        ole::ComPtr<gdo::GRecordset> rs;
        const HRESULT hr = database_->raw_OpenRecordset(ole::Bstr(name).get(), ole::Variant(), ole::Variant(),
                                                        spatialOp, filter, ole::Variant(), rs.out());
        if (FAILED(hr)) {
            ole::ErrorText text;
            ole::TakeErrorText(text);
            ADD_FAILURE() << name << ": " << text.description;
        }
        return rs;
    }
    // The keys of the rows from the current one on, in ascending order.
    std::vector<int32_t> Ids(gdo::GRecordset& rs) const {
        std::vector<int32_t> ids;
        for (; !Eof(rs); rs.raw_MoveNext()) ids.push_back(VarAlsInteger(Value(rs, key_)));
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // The row with key Id, as the current one.
    void Seek(gdo::GRecordset& rs, int32_t Id) const {
        rs.raw_MoveFirst();
        while (!Eof(rs) && VarAlsInteger(Value(rs, key_)) != Id) rs.raw_MoveNext();
        ASSERT_FALSE(Eof(rs)) << Id;
    }
    std::string Ask(const std::string& sql) { return QueryValue(*store_, sql); }
    std::vector<std::string> Rows(const std::string& sql) { return QueryRows(*store_, sql); }

    const char* key_ = "ID"; // the key field of the classes read
    ServerStandIn servers_;
    std::unique_ptr<server::OracleConnection> store_;
    ole::ComPtr<host::TGMConnection> connection_;
    ole::ComPtr<gdo::GDatabase> database_;
};

} // namespace qz::test
