// Connection strings of the Access stand-in come from connection definitions and carry file
// names from anywhere: any text either reads into keyword and value pairs or is refused with
// ADO's own error; pairs written again in the quoted form read back the same; and a file
// name put into the Jet connection string is read back whole as its Data Source.
#include "backends/access/Access.h"
#include "platform/ado/AdoError.h"
#include "platform/ado/ConnectionString.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// A keyword with its "=" doubled, a value in double quotes with its quotes doubled.
std::string Written(const qz::ado::ConnectionStringItems& items) {
    std::string text;
    for (const auto& [keyword, value] : items) {
        for (char c : keyword) text += c == '=' ? std::string("==") : std::string(1, c);
        text += "=\"";
        for (char c : value) text += c == '"' ? std::string("\"\"") : std::string(1, c);
        text += "\";";
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    try {
        const qz::ado::ConnectionStringItems items = qz::ado::ParseConnectionString(text);
        qz::ado::ConnectionStringItems again;
        try {
            again = qz::ado::ParseConnectionString(Written(items));
        } catch (const qz::ado::EAdoError&) {
            std::abort(); // pairs that were read cannot be written so that they read back
        }
        Check(again == items);
        (void)qz::ado::ConnectionStringValue(items, "Provider");
        (void)qz::ado::ConnectionStringValue(items, "Data Source");
    } catch (const qz::ado::EAdoError&) {
        // not a connection string: refused with ADO's message
    }

    const std::string file(text);
    const std::string jet = qz::JetConnectString(file);
    qz::ado::ConnectionStringItems items;
    try {
        items = qz::ado::ParseConnectionString(jet);
    } catch (const qz::ado::EAdoError&) {
        std::abort(); // a file name broke the connection string it was put into
    }
    const std::optional<std::string> source = qz::ado::ConnectionStringValue(items, "Data Source");
    Check(source.has_value());
    // A name SQLite would take for a URI is made a relative path.
    Check(*source == file || *source == "./" + file);
    Check(qz::ado::ConnectionStringValue(items, "Provider") == "Microsoft.Jet.OLEDB.4.0");
    return 0;
}
