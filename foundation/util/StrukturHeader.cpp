/*
 * Writes and reads world files in the matrix layout the header describes. SchreibeWorldFile and
 * LeseWorldFile map the same six cells in the same order, negating the two row terms both ways, so
 * a written matrix reads back to those cells within ten decimals. Numbers use '.' whatever the
 * process separator is. IstErlaubteBilddatei stands apart and only checks a path.
 */
#include "foundation/util/StrukturHeader.h"

#include "foundation/util/FileStreamLine.h"
#include "foundation/util/StringDatei.h"
#include "platform/rtl/AnsiStrings.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Paths.h"

#include <sys/stat.h>

#include <cstdio>

namespace qz {

namespace {

// The next line that is not empty; false at the end of the file. A line of blanks is a
// line: it goes to the number conversion, which refuses it.
bool LeseNichtLeereZeile(TFileStreamLine& reader, std::string& line) {
    while (!reader.GetEof()) {
        line = reader.ReadLn();
        if (!line.empty()) return true;
    }
    return false;
}

} // namespace

std::string WorldFileName(std::string_view imagePath) {
    const std::string ext = rtl::ExtractFileExt(imagePath);
    std::string name = rtl::ExtractFilePath(imagePath) + DateinameOhneEndung(imagePath) + ".";
    // ext holds its dot, so ext[1] and ext[3] are the 2nd and 4th characters. ".jp" gives ".jw",
    // and no extension gives ".w".
    if (ext.size() > 1) name += ext[1];
    if (ext.size() > 3) name += ext[3];
    return name + "w";
}

bool IstErlaubteBilddatei(const std::string& Datei) {
    const std::string pfad = rtl::NormalizePath(Datei);
    if (!pfad.starts_with('/')) return false;
    std::size_t anfang = 1;
    // Scanning up to pfad.size() inclusive also checks the last step, and the empty step after a
    // trailing slash.
    while (anfang <= pfad.size()) {
        std::size_t ende = pfad.find('/', anfang);
        if (ende == std::string::npos) ende = pfad.size();
        const std::string_view schritt(pfad.data() + anfang, ende - anfang);
        if (schritt == "." || schritt == "..") return false;
        anfang = ende + 1;
    }
    struct stat st {};
    // stat follows links, so a link to a regular file is allowed.
    return stat(pfad.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void SchreibeWorldFile(std::string_view imagePath, std::span<const double, 16> matrix) {
    const std::string path = WorldFileName(imagePath);
    std::string text;
    for (double v : {matrix[0], matrix[4], -matrix[1], -matrix[5], matrix[3], matrix[7]})
        text += FloatToStrSep(v, 10, '.') + "\r\n";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    const bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose runs whenever the file opened, also after a short write. Its failure counts too,
    // since buffered data may first be written there.
    if ((f && std::fclose(f) != 0) || !ok)
        throw EInOutError("Datei \"" + path + "\" kann nicht geschrieben werden.");
}

void LeseWorldFile(std::string_view worldFilePath, std::span<double, 16> matrix) {
    // Only cells 0 to 14 are cleared here, because both paths below set m15 to 1.0.
    for (std::size_t i = 0; i < 15; ++i) matrix[i] = 0.0;
    if (!rtl::FileExists(worldFilePath)) {
        for (std::size_t i : {0u, 1u, 3u, 4u, 5u, 7u, 10u, 15u}) matrix[i] = 1.0;
        return;
    }
    TFileStreamLineAll reader(worldFilePath, fmOpenRead);
    double v[6];
    for (double& value : v) {
        std::string line;
        if (!LeseNichtLeereZeile(reader, line)) throw Exception("Fehlerhaftes World-File!");
        value = StrToFloatSep(line, '.');
    }
    matrix[0] = v[0];
    matrix[4] = v[1];
    matrix[1] = -v[2];
    matrix[5] = -v[3];
    matrix[3] = v[4];
    matrix[7] = v[5];
    matrix[10] = 1.0;
    matrix[15] = 1.0;
}

void LeseWorldFileZuBild(std::string_view imagePath, std::span<double, 16> matrix) {
    LeseWorldFile(WorldFileName(imagePath), matrix);
}

} // namespace qz
