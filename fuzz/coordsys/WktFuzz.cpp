// Projection text reaches the host's coordinate-system object from .prj files and from the
// spatial reference tables of stores written by anyone (the data server hands it over as a
// .prj file): whatever its bytes, reading it gives the stored values of a projected or
// geographic system, or the system's own error; and the values read are what a
// coordinate-system file keeps, so they write and read back the same.
#include "host/CoordSystem.h"
#include "host/CsfFile.h"
#include "platform/ole/Bstr.h"
#include "platform/rtl/Exception.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

std::string g_path;

void Check(bool condition) {
    if (!condition) std::abort();
}

const qz::ole::Variant& Value(const qz::host::CoordSystemValues& values, std::string_view column) {
    return values.at(static_cast<std::size_t>(qz::host::CoordSystemColumnIndex(column)));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char dir[] = "/tmp/qz_srs_fuzz_XXXXXX";
    if (!::mkdtemp(dir)) std::abort();
    g_path = std::string(dir) + "/input.prj";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(g_path.c_str(), "wb");
    if (!f) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);

    qz::host::CoordSystemValues values;
    try {
        values = qz::host::LoadCoordSystemFile(g_path);
    } catch (const qz::Exception&) {
        return 0; // no projection text PROJ reads as a projected or geographic system
    }
    const qz::ole::Variant& storage = Value(values, "BaseStorageType");
    Check(storage.vt == VT_I2 && (storage.iVal == 1 || storage.iVal == 2));
    const qz::ole::Variant& guid = Value(values, "CSGUID");
    Check(guid.vt == VT_EMPTY || (guid.vt == VT_BSTR && qz::ole::Utf8FromBstr(guid.bstrVal).size() == 38));

    std::string written;
    try {
        written = qz::host::FormatCsf(values);
    } catch (const qz::Exception&) {
        return 0; // a value no file could keep (a number beyond the doubles) is refused
    }
    try {
        Check(qz::host::FormatCsf(qz::host::ParseCsf(written, "fuzz")) == written);
    } catch (const qz::Exception&) {
        std::abort(); // values read from projection text were written to a file their reader refuses
    }
    return 0;
}
