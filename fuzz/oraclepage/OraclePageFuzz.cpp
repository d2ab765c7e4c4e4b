// The Oracle connection page reads two texts from outside: the connect string a stored
// connection hands it, and tnsnames.ora in the folder TNS_ADMIN names. Whatever the text,
// the page offers as hosts the aliases the file's reader finds; and the connect string it
// shows, once validated, is written so that the data server's reader gets the fields the
// page shows, and is written the same again when it is put back.
#include "backends/oracle/ConnectInfoOracle.h"
#include "dialogs/OracleConnectionProperties.h"
#include "dialogs/TnsNames.h"
#include "platform/vcl/forms/UIResponder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

std::string g_tnsnames;

void Check(bool condition) {
    if (!condition) std::abort();
}

void PutFile(std::string_view text) {
    std::FILE* f = std::fopen(g_tnsnames.c_str(), "wb");
    if (!f) std::abort();
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), f) != text.size()) std::abort();
    std::fclose(f);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char dir[] = "/tmp/qz_oracle_page_fuzz_XXXXXX";
    if (!::mkdtemp(dir)) std::abort();
    ::setenv("TNS_ADMIN", dir, 1);
    g_tnsnames = std::string(dir) + "/tnsnames.ora";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    qz::vcl::UIResponder::Instance().Reset(); // the messages of earlier inputs
    auto page = qz::vcl::CreateForm<qz::TOracleConnectionProperties>();
    page->Show();

    PutFile(text);
    page->cbHostDropDown();
    const std::vector<std::string> aliases = qz::TnsNamesAliases(text);
    Check(page->cbHost.Items.Count() == aliases.size());
    for (std::size_t i = 0; i < aliases.size(); ++i) Check(page->cbHost.Items[i] == aliases[i]);

    page->SetConnectionType(size % 2 ? "QZGDO.OracleO" : qz::cOracleMDSYSProgID);
    page->SetConnectInfo(text);
    if (!page->ValidateUserData()) return 0;
    const std::string written = page->ConnectInfo();
    const qz::TConnectInfoOracle read = qz::ReadConnectInfoOracle(written);
    Check(read.User == page->edUser.Text() && read.Password == page->edPassword.Text() &&
          read.Host == page->cbHost.Text());
    page->SetConnectInfo(written);
    Check(page->ValidateUserData() && page->ConnectInfo() == written);
    return 0;
}
