#pragma once
// A host with the document the utility routines are run on: connections of the data server's
// kinds and of others, in every state, and query folders.
#include "commands/support/GMUtilities.h"
#include "host/connections/Pipes.h"
#include "tests/host/HostFixture.h"

namespace qz {

class UtilitiesTest : public host::HostTest {
protected:
    gmapi::DGMApplication* App() const { return app.get(); }

    // Kataster (SQL Server, open), Lesen (SQL Server, read-only), Zwei (SQL Server, status 2),
    // Zu (SQL Server, closed), GP (GeoPackage, open), Acc (Access, open).
    void Workspace() {
        Connect("Kataster", "QZGDO.SQLServer", "kataster", 1, 1, "srv@amt@geheim/1@kat@dbo@0,001@");
        Connect("Lesen", "QZGDO.SQLServer", "kataster?lesen", 1, 0);
        Connect("Zwei", "QZGDO.SQLServer", "kataster?zwei", 2, 1);
        Connect("Zu", "QZGDO.SQLServer", "kataster?zu", 0, 1);
        Connect("GP", "QZGDO.GeoPackage", "kataster?gp", 1, 1);
        Connect("Acc", "Access.GDatabase", "parcel", 1, 1);
    }

    // A query over a feature class of Kataster, filed in a folder (made when missing) at a
    // path below "Queries".
    void File(const std::vector<std::string>& path, const std::string& name, const std::string& feature) {
        std::string geometry;
        ole::ComPtr<gdo::GRecordset> rs;
        OpenFeatureClassPipe(App(), "Kataster", feature, "", false, geometry, rs);
        ole::ComPtr<IDispatch> q;
        ole::OleCheck(rs->raw_GetExtension(ole::Bstr("Name").get(), q.out()));
        auto query = q.As<gmapi::_DGMQuery>();
        ole::OleCheck(query->put_Name(ole::Bstr(name).get()));
        host::TQueryFolders* folders = &doc->QueryFolders();
        host::TQueryFolder* folder = nullptr;
        for (const std::string& part : path) {
            folder = folders->Find(part);
            if (!folder) folder = folders->Add(part).get();
            folders = &folder->SubFolders();
        }
        folder->Queries().Append(query);
    }
};

} // namespace qz
