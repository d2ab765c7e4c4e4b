#pragma once
// The ground of the GeoPackage recordset suites: one file in a fresh folder, opened through
// the database class, its recordsets and fields reached by name, and the sqlite3 shell beside
// it for the file as another program sees it.
#include "backends/geopackage/GRecordSetGP.h"

#include "backends/geopackage/GeoPackage.h"
#include "core/fields/GFieldQZ.h"
#include "core/fields/GFieldsQZ.h"
#include "host/access/AccessDataServer.h"
#include "platform/ole/values/Variant.h"
#include "tests/backends/geopackage/GPTestFiles.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace qz::test {

class GPRecordsetFixture : public ::testing::Test {
protected:
    // Suites that read their files as a host does, whose metadata goes through its Access data
    // server, register that server before each open; the others open the file bare.
    enum class AccessServer { NotRegistered, RegisteredBeforeOpen };

    explicit GPRecordsetFixture(AccessServer accessServer = AccessServer::NotRegistered)
        : accessServer_(accessServer) {}

    ole::ComPtr<TGeoPackage> Open(bool readOnly = false) {
        if (accessServer_ == AccessServer::RegisteredBeforeOpen) host::RegisterAccessDataServer();
        ole::ComPtr<TGeoPackage> db = ole::MakeComObject<TGeoPackage>();
        db->OpenDatabase(gpkg_, ole::Variant(), ole::Variant::FromBool(readOnly), ole::Variant(),
                         ole::Variant());
        return db;
    }
    static ole::ComPtr<TGRecordSetGP> OpenRs(TGeoPackage& db, const std::string& sql,
                                             const VARIANT& op = ole::Variant(),
                                             const VARIANT& filter = ole::Variant()) {
        ole::ComPtr<gdo::GRecordset> rs =
            db.OpenRecordset(sql, ole::Variant(), ole::Variant(), op, filter, ole::Variant());
        auto* gp = dynamic_cast<TGRecordSetGP*>(rs.get());
        if (!gp) throw std::runtime_error("not a GeoPackage recordset");
        return ole::ComPtr<TGRecordSetGP>(gp);
    }
    static TGFieldQZ& Field(TGRecordSetGP& rs, const std::string& name) {
        const int32_t i = rs.Fields()->IndexOfName(name);
        if (i < 0) throw std::runtime_error("no field " + name);
        return *rs.Fields()->At(static_cast<std::size_t>(i));
    }
    // A statement through the sqlite3 shell, its status left to the caller.
    CommandResult SqlResult(const std::string& statement) const {
        return RunCommand("sqlite3 " + ShellQuote(gpkg_) + " " + ShellQuote(statement));
    }
    std::string Sql(const std::string& statement) const { return SqlResult(statement).output; }

    GPFolder folder_;
    std::string gpkg_;

private:
    AccessServer accessServer_;
};

} // namespace qz::test
