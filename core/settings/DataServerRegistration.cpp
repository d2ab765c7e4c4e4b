/*
 * Describes the data-server entries as lists of keys, items and NativeControls, and writes them to
 * or deletes them from the GDO key of the local machine's registry. RegisterDataServers goes
 * through every entry and every item even after a failure. It collects the paths it could not
 * write and raises them as one exception at the end. UnregisterDataServers deletes each listed
 * entry key that exists.
 */
#include "core/settings/DataServerRegistration.h"

#include "platform/registry/Registry.h"
#include "platform/rtl/Exception.h"

namespace qz {

namespace {

constexpr const char* kGdoKey = "\\SOFTWARE\\GDO";
constexpr const char* kOracleControl = "QZGDODialogs.OracleConnectionProperties";

// Every entry gets the same NameIsDirectory "0", ReadWrite "1" and StorePassword "1"; the other
// eight texts come from the arguments.
DataServerEntry Entry(const char* key, const char* databaseClass, const char* extension, const char* longName,
                      const char* nameDescription, const char* nameIsFile, const char* shortName,
                      const char* sourceDescription, const char* sourceUsed,
                      std::vector<std::pair<const char*, const char*>> nativeControls) {
    return {key,
            {{"DatabaseClass", databaseClass},
             {"DefaultExtension", extension},
             {"LongName", longName},
             {"NameDescription", nameDescription},
             {"NameIsDirectory", "0"},
             {"NameIsFile", nameIsFile},
             {"ReadWrite", "1"},
             {"ShortName", shortName},
             {"SourceStringDescription", sourceDescription},
             {"SourceStringUsed", sourceUsed},
             {"StorePassword", "1"}},
            std::move(nativeControls)};
}

} // namespace

const std::vector<DataServerEntry>& DataServerEntries() {
    // The vector is built on the first call, and later calls return the same one. The two entries
    // whose NameIsFile is "1" carry no NativeControls. The other four each name a
    // connection-properties control, and the last of them a query-properties control as well.
    static const std::vector<DataServerEntry> entries{
        Entry("QZ Access", "QZGDO.Access", "mdb", "Brendholt Access GDO Server Version 1.0",
              "Access Database file", "1", "QZ Access", "unused", "0", {}),
        Entry("QZ GeoPackage", "QZGDO.GeoPackage", "gpkg", "Tarnvik GeoPackage GDO Server Version 1.0",
              "GeoPackage Database file", "1", "QZ GeoPackage", "unused", "0", {}),
        Entry("QZ Oracle MDSYS", "QZGDO.OracleMDSYS", "none",
              "Brendholt Oracle Spatial MDSYS GDO Server Version 1.0", "not used", "0", "QZ Oracle MDSYS",
              "QZ Oracle Hoststring", "1", {{"ConnectionPropertiesControlProgID", kOracleControl}}),
        Entry("QZ Oracle Object", "QZGDO.OracleO", "none", "Brendholt Oracle Spatial GDO Server Version 1.0",
              "not used", "0", "QZ OracleO", "QZ Oracle Hoststring", "1",
              {{"ConnectionPropertiesControlProgID", kOracleControl}}),
        Entry("QZ Oracle Relational", "QZGDO.OracleR", "none", "Brendholt Oracle SC GDO Server Version 1.0",
              "not used", "0", "QZ OracleR", "QZ Oracle Hoststring", "1",
              {{"ConnectionPropertiesControlProgID", kOracleControl}}),
        Entry("QZ SQLServer", "QZGDO.SQLServer", "none", "Brendholt SQLServer Native GDO Server Version 1.0",
              "not used", "0", "QZ SQLServer", "QZ SQLServer Hoststring", "1",
              {{"ConnectionPropertiesControlProgID", "QZGDODialogs.SQLServerConProp"},
               {"QueryPropertiesControl", "QZGDODialogs.SQLServerQueryProp"}}),
    };
    return entries;
}

void RegisterDataServers() {
    registry::TRegistry reg(registry::HKey::LocalMachine);
    std::string missed;
    // Joins the paths with ", ", so noting "A" and then "B" leaves "A, B".
    const auto note = [&missed](const std::string& path) { missed += (missed.empty() ? "" : ", ") + path; };
    for (const DataServerEntry& entry : DataServerEntries()) {
        const std::string base = std::string(kGdoKey) + "\\" + entry.key;
        // For this one entry the base key is also opened first on its own, and a failure to open
        // it is noted as well.
        if (std::string_view(entry.key) == "QZ SQLServer" && !reg.OpenKey(base, true)) note(base);
        // Opens or creates the sub-key and writes each name/value pair into it. A refused open or
        // a thrown registry error only notes the path, so the remaining items are still tried.
        const auto write = [&](const std::string& path, const auto& values) {
            try {
                if (!reg.OpenKey(path, true)) return note(path);
                for (const auto& [name, value] : values) reg.WriteString(name, value);
            } catch (const std::exception&) {
                note(path);
            }
        };
        // Each item becomes its own sub-key under "1.0", with the text as its unnamed default
        // value; base\1.0\DefaultExtension holding "mdb" is one example.
        for (const auto& [item, value] : entry.items)
            write(base + "\\1.0\\" + item, std::vector<std::pair<const char*, const char*>>{{"", value}});
        if (!entry.nativeControls.empty()) write(base + "\\1.0\\NativeControls", entry.nativeControls);
    }
    reg.CloseKey();
    // Raised only after every entry was tried and the key was closed.
    if (!missed.empty()) throw Exception("Datenserver-Einträge nicht geschrieben: " + missed);
}

// Each listed key that is not present is skipped.
void UnregisterDataServers() {
    registry::TRegistry reg(registry::HKey::LocalMachine);
    for (const char* key : {"QZ GeoPackage", "QZ Access", "QZ Oracle MDSYS", "QZ Oracle Object",
                            "QZ Oracle Relational", "QZ SQLServer"}) {
        const std::string path = std::string(kGdoKey) + "\\" + key;
        if (reg.KeyExists(path)) reg.DeleteKey(path);
    }
}

} // namespace qz
