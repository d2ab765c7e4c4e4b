#pragma once
// One case's world: the stand-in store of a dialect, the database object over it, the
// recordset's dataset over the view (joined attribute and geometry rows) and the temporal
// edit object the recordset would create for the view. The tests drive the edit object as
// the recordset does.
#include "core/temporal/OrvadaEditGDO.h"
#include "platform/dac/Query.h"
#include "platform/ole/objects/ComObject.h"
#include "tests/core/orvadaedit/OrvadaServer.h"

#include <memory>
#include <string>

namespace qz::test {

inline rtl::TDateTime Day(int y, int m, int d) {
    return rtl::EncodeDate(y, m, d);
}

struct OrvadaEnv {
    explicit OrvadaEnv(OvDialect dialect, const std::string& view = "V_GEBAEUDE") : server(dialect) {
        db = ole::MakeComObject<TOrvadaTestDatabase>();
        db->Attach(server);
        const bool was = server.Conn().Logging();
        server.Conn().SetLogging(false);
        source = std::make_unique<dac::Query>(server.Conn());
        source->SQL().Add(
            "SELECT g.GDO_GID AS GDO_GID, a.ID AS ID, a.GEBAEUDE AS GEBAEUDE, a.NAME AS NAME FROM " +
            server.T("GEBAEUDE_ATT") + " a JOIN " + server.T("GEBAEUDE_GEOM") +
            " g ON g.GEBAEUDE = a.GEBAEUDE ORDER BY a.ID");
        source->Open();
        server.Conn().SetLogging(was);
        edit = std::make_unique<TOrvadaEditGDO>(db.get(), nullptr, server.T(view), source.get(), "GDO_GID",
                                                server.Kennung(view), server.C());
        server.ClearLog();
    }
    // The recordset's dataset on the row of attribute row `attId`.
    void At(int64_t attId) {
        for (source->First(); !source->Eof(); source->Next())
            if (source->FieldByName("ID").AsLargeInt() == attId) return;
        throw std::runtime_error("no source row " + std::to_string(attId));
    }
    void SetContext(rtl::TDateTime von, rtl::TDateTime geomVon) {
        server.context.von = von;
        server.context.geomVon = geomVon;
    }
    // An attribute change as the field objects make it.
    void SetAtt(const std::string& field, const std::string& value) {
        edit->FieldByNameForAttEdit(field)->SetAsString(value);
        edit->SetAttUpdate(true);
    }

    OrvadaServer server;
    ole::ComPtr<TOrvadaTestDatabase> db;
    std::unique_ptr<dac::Query> source;
    std::unique_ptr<TOrvadaEditGDO> edit;
};

} // namespace qz::test
