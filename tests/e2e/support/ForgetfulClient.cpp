// forgetful-client FILE.gpkg released|kept|exit: a client that opens a GeoPackage through the
// data server, as samples/client-read does, lists the data server's temporary files in TMPDIR
// while the database is open (one a line, on standard output) and then forgets to Close it:
// `released` lets go of the database without Close, `kept` never lets go of it and returns from
// main, `exit` calls exit() while it still holds it. Exit code 0, or 1 when the file does not
// open.
#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/gdo/GDatabase.h"
#include "platform/ole/activation/Activation.h"
#include "platform/ole/values/Bstr.h"
#include "platform/ole/values/Variant.h"

namespace {

void ListTemporaryFiles() {
    const char* folder = std::getenv("TMPDIR");
    DIR* dir = ::opendir(folder && *folder ? folder : "/tmp");
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir))
        if (std::strncmp(entry->d_name, "QZGDO_DummyCS_", 14) == 0 ||
            std::strncmp(entry->d_name, "Dummy_", 6) == 0)
            std::printf("%s\n", entry->d_name);
    ::closedir(dir);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: forgetful-client FILE.gpkg released|kept|exit\n");
        return 2;
    }
    const std::string how = argv[2];
    qz::ole::ComPtr<qz::gdo::GDatabase> db;
    if (FAILED(qz::ole::CreateObject("QZGDO.GeoPackage", db))) return 1;
    const qz::ole::Variant missing = qz::ole::Variant::Missing();
    if (FAILED(db->raw_OpenDatabase(qz::ole::Bstr(argv[1]).get(), missing, qz::ole::Variant::FromBool(true),
                                    missing, missing)))
        return 1;
    ListTemporaryFiles();
    std::fflush(stdout);
    if (how == "kept") {
        static_cast<void>(db.Detach()); // never released
        return 0;
    }
    if (how == "exit") std::exit(0);
    db.Reset();
    return 0;
}
