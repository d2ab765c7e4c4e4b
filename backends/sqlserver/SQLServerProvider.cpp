#include "backends/sqlserver/SQLServerProvider.h"

namespace qz {

namespace {

class TStandInProvider final : public TSQLServerProvider {
public:
    std::unique_ptr<dac::Connection> NewConnection(const dac::ServerLogin& Login) override {
        auto connection = std::make_unique<dac::ServerConnection>(Login);
        // The stand-in keeps a statement log of its own; the database decides whether to keep one.
        connection->SetLogging(false);
        return connection;
    }
};

std::unique_ptr<TSQLServerProvider>& Installed() {
    static std::unique_ptr<TSQLServerProvider> provider = std::make_unique<TStandInProvider>();
    return provider;
}

} // namespace

TSQLServerProvider& SQLServerProvider() {
    return *Installed();
}

void SetSQLServerProvider(std::unique_ptr<TSQLServerProvider> Provider) {
    Installed() = Provider ? std::move(Provider) : std::make_unique<TStandInProvider>();
}

} // namespace qz
