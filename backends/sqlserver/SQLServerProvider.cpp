#include "backends/sqlserver/SQLServerProvider.h"

#include "backends/sqlserver/geometry/SQLGeometryWkb.h"
#include "platform/rtl/Exception.h"
#include "platform/server/SpatialFunctions.h"

#include <limits>

namespace qz {

namespace {

// The stand-in evaluates the spatial methods on the stored values through this codec.
std::string ReadStoredGeometry(std::span<const uint8_t> value, int32_t& srid) {
    if (value.size() > std::numeric_limits<uint32_t>::max()) throw Exception("geometry value too large");
    return SQLGeometryAlsWkb(value.data(), static_cast<uint32_t>(value.size()), srid);
}

class TStandInProvider final : public TSQLServerProvider {
public:
    std::unique_ptr<dac::Connection> NewConnection(const server::ServerLogin& Login) override {
        server::SetStoredGeometryReader(&ReadStoredGeometry);
        auto connection = std::make_unique<server::ServerConnection>(Login);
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
