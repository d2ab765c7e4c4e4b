// Projection text reaches the host's coordinate-system object from .prj files and from the
// spatial reference tables of stores written by anyone (the data server hands it over as a
// .prj file): whatever its bytes, reading it gives the stored values of a projected or
// geographic system, or the system's own error; and the values read are what a
// coordinate-system file keeps, so they write to one that reads back to them (texts as its
// reader trims them).
#include "host/geometry/CoordSystem.h"
#include "host/geometry/CsfFile.h"
#include "platform/ole/VariantCompare.h"
#include "platform/ole/values/Bstr.h"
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

std::string Trimmed(const std::string& s) {
    const std::size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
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
        return 0; // a value no file could keep (a text across lines, a number not finite) is refused
    }
    qz::host::CoordSystemValues back;
    try {
        back = qz::host::ParseCsf(written, "fuzz");
    } catch (const qz::Exception&) {
        std::abort(); // values read from projection text were written to a file their reader refuses
    }
    // The file keeps every number exactly, and every text as its reader trims it.
    for (std::size_t i = 0; i < values.size(); ++i) {
        const qz::ole::Variant& v = values[i];
        if (v.vt == VT_BSTR) {
            const std::string text = Trimmed(qz::ole::Utf8FromBstr(v.bstrVal));
            Check(text.empty() ? back[i].vt == VT_EMPTY
                               : back[i].vt == VT_BSTR && qz::ole::Utf8FromBstr(back[i].bstrVal) == text);
        } else if (v.vt == VT_EMPTY) {
            Check(back[i].vt == VT_EMPTY);
        } else {
            Check(back[i].vt != VT_EMPTY && qz::ole::CompareVariants(v, back[i]) == 0);
        }
    }
    return 0;
}
