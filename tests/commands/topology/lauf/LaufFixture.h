#pragma once
// An intersection run over the host on a real GeoPackage: the data server registered in
// this process, the input layers written by ogr2ogr, the output read back with SpatiaLite.
#include "backends/geopackage/GeoPackage.h"
#include "commands/topology/intersection/VerschneidungsLauf.h"
#include "host/access/AccessDataServer.h"
#include "host/application/Application.h"
#include "host/application/Document.h"
#include "host/application/HostClasses.h"
#include "host/connections/Connection.h"
#include "host/geometry/CoordSystem.h"
#include "platform/gdo/ExtendedPropertySet.h"
#include "platform/gmapi/Services.h"
#include "platform/ole/activation/Activation.h"
#include "platform/ole/objects/ComObject.h"
#include "platform/ole/objects/ErrorInfo.h"
#include "platform/ole/values/Bstr.h"
#include "platform/registry/Registry.h"
#include "platform/vcl/forms/UIResponder.h"
#include "tests/backends/geopackage/GPTestFiles.h"
#include "tests/platform/registry/RegistryTestSupport.h"
#include "tests/support/InProcessClass.h"
#include "tests/support/SQLiteTestDb.h"
#include "typelibs/QZGDO_TLB.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qz::test {

// One polygon or line per record: WKT and the record's NAME.
struct Satz {
    std::string wkt;
    std::string name;
};

// Arms the file so that the second record written into the class Tabelle is refused, as a
// database failing halfway through the records would: the class's count in gpkg_ogr_contents
// goes up with every insert, and a trigger refuses that update. Set before the run, as the run
// makes its classes in the transaction that writes their records.
inline void BrichBeimZweitenSatzAb(const std::string& Datei, const std::string& Tabelle) {
    SQLite db(Datei, false);
    db.Scalar(("CREATE TRIGGER abbruch BEFORE UPDATE OF feature_count ON gpkg_ogr_contents WHEN "
               "NEW.table_name = '" +
               Tabelle + "' AND NEW.feature_count >= 2 BEGIN SELECT RAISE(ABORT, 'Satz abgewiesen'); END")
                  .c_str());
}

class LaufTest : public registry::test::TempRegistry {
protected:
    void SetUp() override {
        TempRegistry::SetUp();
        host::RegisterHostClasses();
        host::RegisterAccessDataServer();
        host::WriteHostProgIds();
        ASSERT_TRUE(RegisterInProcess<TGeoPackage>(QZGDO_TLB::GeoPackage.clsid, "QZGDO.GeoPackage"));
        vcl::UIResponder::Instance().Reset();
        gpkg = folder.Dir() + "daten.gpkg";
    }
    void TearDown() override {
        vcl::UIResponder::Instance().Reset();
        app.Reset();
        TempRegistry::TearDown();
    }

    // A layer of geometry type Typ with the field Feld (text) from the records.
    void Layer(const std::string& name, const std::string& typ, const std::string& feld,
               const std::vector<Satz>& saetze) {
        std::string csv = "WKT," + feld + "\n";
        for (const Satz& s : saetze) csv += "\"" + s.wkt + "\"," + s.name + "\n";
        folder.AddLayer(gpkg, name, csv, "EPSG:31256", "-nlt " + typ);
    }

    // Two parcels side by side: a1 (0..10 x 0..10) and a2 (10..20 x 0..10).
    void Parzellen() {
        Layer(
            "parzellen", "POLYGON", "NAME",
            {{"POLYGON((0 0,10 0,10 10,0 10,0 0))", "a1"}, {"POLYGON((10 0,20 0,20 10,10 10,10 0))", "a2"}});
    }
    // A zone over the parcels' common border: z1 (5..15 x -5..5).
    void Zonen() { Layer("zonen", "POLYGON", "ZONE", {{"POLYGON((5 -5,15 -5,15 5,5 5,5 -5))", "z1"}}); }

    // The host with the GeoPackage open for writing as connection "Daten".
    void Oeffne() {
        app = ole::MakeComObject<host::TGMApplication>();
        connection = app->OpenDocument().AddConnection({"Daten", "QZGDO.GeoPackage", gpkg, {}, 1, {}}, 1);
    }

    // The document shown in EPSG:<code>, from the build's catalogue.
    void DokumentSystem(int code) {
        auto cs = ole::MakeComObject<host::TCoordSystem>();
        const std::string file = std::string(QZ_CATALOG_DIR) + "/EPSG" + std::to_string(code) + ".CSF";
        ASSERT_EQ(cs->LoadFromFile(ole::Bstr(file).get()), S_OK) << file;
        ASSERT_EQ(
            app->Document()->CoordSystems().putref_CoordSystem(static_cast<gmapi::ICoordSystem*>(cs.get())),
            S_OK);
    }

    // The output connection's modification logging as its database reports it.
    std::string LoggingAus() const {
        ole::ComPtr<IDispatch> extension;
        ole::OleCheck(connection->Database()->raw_GetExtension(ole::Bstr("ExtendedPropertySet").get(),
                                                               extension.out()));
        auto set = extension.As<gdo::ExtendedPropertySet>();
        ole::Variant v;
        ole::OleCheck(set->raw_GetPropertyValue(ole::Bstr("DisableModificationLogging").get(), &v));
        ole::Variant b;
        ole::OleCheck(VariantChangeType(&b, &v, 0, VT_BOOL));
        return b.boolVal ? "True" : "False";
    }

    // How often a journal line was written.
    std::size_t Anzahl(const std::string& zeile) const {
        std::size_t n = 0;
        for (const std::string& l : Journal())
            if (l == zeile) ++n;
        return n;
    }

    TAusgangsLayer Eintrag(const std::string& featureClass, std::vector<std::string> felder,
                           const std::string& praefix = {}) {
        TAusgangsLayer l;
        l.Connection = "Daten";
        l.FeatureClass = featureClass;
        l.Praefix = praefix;
        for (std::string& f : felder) {
            TAusgangsFeld a;
            a.Name = std::move(f);
            l.Felder.push_back(std::move(a));
        }
        return l;
    }

    bool Lauf(TLayerliste& liste, const TLaufOptionen& optionen) {
        return FuehreVerschneidungAus(*app, liste, optionen);
    }

    // Rows of a query on the output, with SpatiaLite reading the GeoPackage geometries.
    std::vector<std::string> Zeilen(const char* sql) {
        SQLite db(gpkg);
        return db.Column(sql);
    }

    // The texts of the message boxes shown.
    static std::vector<std::string> Boxen() {
        std::vector<std::string> out;
        for (const vcl::UIRecord& r : vcl::UIResponder::Instance().Messages()) out.push_back(r.text);
        return out;
    }

    const std::vector<std::string>& Journal() const { return app->Journal()->Lines(); }

    GPFolder folder;
    std::string gpkg;
    ole::ComPtr<host::TGMApplication> app;
    ole::ComPtr<host::TGMConnection> connection;
};

} // namespace qz::test
