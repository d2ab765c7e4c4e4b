// A GeoPackage file may come from anywhere: whatever its bytes, opening it through the
// data server, listing its tables and reading every record's fields and geometry must end
// in a value or one of the system's errors, never a crash or a read out of bounds.
#include "backends/geopackage/GRecordSetGP.h"
#include "backends/geopackage/GeoPackage.h"
#include "core/GFieldQZ.h"
#include "core/GFieldsQZ.h"
#include "core/GTableDefQZ.h"
#include "core/GTableDefsQZ.h"
#include "host/HostClasses.h"
#include "platform/ole/Variant.h"
#include "platform/registry/Registry.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <unistd.h>

namespace {

// One file per process, made exclusively once and rewritten for every input.
std::string g_path;

void ReadEverything(qz::TGeoPackage& db) {
    // A fuzzed catalogue may name many tables with many rows; a few suffice to reach the code.
    constexpr std::size_t kTables = 8;
    constexpr int kRows = 64;
    const std::size_t tables = db.TableDefs().Count();
    for (std::size_t t = 0; t < tables && t < kTables; ++t) {
        const std::string name = db.TableDefs().At(t)->Name();
        try {
            qz::ole::ComPtr<qz::gdo::GRecordset> opened =
                db.OpenRecordset(name, qz::ole::Variant(), qz::ole::Variant(), qz::ole::Variant(),
                                 qz::ole::Variant(), qz::ole::Variant());
            auto* rs = dynamic_cast<qz::TGRecordSetQZ*>(opened.get());
            if (!rs) continue;
            for (int row = 0; row < kRows && !rs->Get_EOF(); ++row, rs->MoveNext()) {
                for (std::size_t f = 0; f < rs->Fields()->Count(); ++f) {
                    try {
                        const qz::ole::Variant value = rs->Fields()->At(f)->GetValue();
                        (void)value;
                    } catch (const std::exception&) {
                        // a value that cannot be read is refused with a message
                    }
                }
            }
        } catch (const std::exception&) {
            // a table that cannot be opened is refused with a message
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char dir[] = "/tmp/qz_gpkg_fuzz_XXXXXX";
    if (!::mkdtemp(dir)) std::abort();
    ::setenv("QZ_REGISTRY_DIR", dir, 1);
    qz::host::RegisterHostClasses(); // the coordinate-system object the catalogue is read through
    // The file is what is fuzzed: its metadata is kept in memory, not in a temporary database
    // made anew for every input.
    qz::registry::TRegistry reg(qz::registry::HKey::CurrentUser);
    if (!reg.OpenKey("\\SOFTWARE\\Brendholt\\QZGDO", true)) std::abort();
    reg.WriteString("DoDummyCS", "False");
    g_path = std::string(dir) + "/input.gpkg";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(g_path.c_str(), "wb");
    if (!f) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
    // Journals a previous input left behind must not be taken for this file's.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) std::remove((g_path + suffix).c_str());
    try {
        qz::ole::ComPtr<qz::TGeoPackage> db = qz::ole::MakeComObject<qz::TGeoPackage>();
        db->OpenDatabase(g_path, qz::ole::Variant(), qz::ole::Variant::FromBool(true), qz::ole::Variant(),
                         qz::ole::Variant());
        ReadEverything(*db);
        db->Close();
    } catch (const std::exception&) {
        // not a GeoPackage the data server can open: refused with a message
    }
    return 0;
}
