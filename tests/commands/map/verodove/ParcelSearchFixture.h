#pragma once
// A host over a GeoPackage that ogr2ogr writes, read through the data server the tree builds,
// with a map window and the parcel search command initialised on it. The user acts on the
// search window during the command's first pause; the window must be closed by then.
#include "commands/map/verodove/GMVEROdove.h"
#include "host/application/Application.h"
#include "host/application/Document.h"
#include "tests/backends/geopackage/GPTestFiles.h"
#include "tests/e2e/HostOverRegisteredDataServer.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qz::test {

// The cadastre, zoning, addresses and metadata layers, in EPSG:31256.
class ParcelSearchData {
public:
    ParcelSearchData();
    const std::string& Path() const { return gpkg_; }
    // ogrinfo's answer to a statement, one row per feature, fields by name.
    std::vector<std::vector<std::pair<std::string, std::string>>> Sql(const std::string& sql) const;

private:
    GPFolder folder_;
    std::string gpkg_;
};

class ParcelSearchTest : public HostOverRegisteredDataServer {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // The store the host's connection "Kataster" opens.
    virtual std::string GeoPackage() const { return data_->Path(); }

    using UserAction = std::function<void(TfrmVEROdove& form, vcl::FormDriver& user)>;
    // One activation: `user` acts during the first pause. Returns Activate's result.
    HRESULT Activate(const UserAction& user);
    // Makes the command anew (a later use of the command in the same host).
    void NewCommand();

    const std::vector<std::string>& Journal() const { return app_->Journal()->Lines(); }
    std::vector<std::string> JournalLines(const std::string& prefix) const;

    static std::unique_ptr<ParcelSearchData> data_;
    ole::ComPtr<host::TGMApplication> app_;
    ole::ComPtr<TGMVEROdove> command_;
    std::function<void(std::chrono::milliseconds)> savedPause_;
};

} // namespace qz::test
