#pragma once
// A store on the Oracle stand-in as a test builds and checks it: a connection of its own to a
// new database of the host, and the answers of queries sent past any data server.
#include "platform/dac/Query.h"
#include "platform/server/OracleConnection.h"
#include "platform/server/ServerDirectory.h"

#include <memory>
#include <string>
#include <vector>

namespace qz::test {

// A new database on `host` (in the current server directory), connected as `user` without
// logging, so that building the store leaves no statements for a test to skip.
inline std::unique_ptr<server::OracleConnection> NewOracleStore(const std::string& host,
                                                                const std::string& user) {
    const std::string file = server::ServerDirectory().CreateDatabase(host, server::kOracleDatabase);
    auto store = std::make_unique<server::OracleConnection>(file, user);
    store->Connect();
    store->SetLogging(false);
    return store;
}

// Every row a query returns, its fields joined by "|", a null field as NULL.
inline std::vector<std::string> QueryRows(dac::Connection& store, const std::string& sql) {
    dac::Query q(store);
    q.SQL().SetText(sql);
    q.Open();
    std::vector<std::string> rows;
    for (; !q.Eof(); q.Next()) {
        std::string row;
        for (std::size_t i = 0; i < q.FieldCount(); ++i)
            row += (i ? "|" : "") + (q.Fields(i).IsNull() ? std::string("NULL") : q.Fields(i).AsString());
        rows.push_back(row);
    }
    return rows;
}

// The first field of a query's first row; NULL when there is no row or the field is null.
inline std::string QueryValue(dac::Connection& store, const std::string& sql) {
    dac::Query q(store);
    q.SQL().SetText(sql);
    q.Open();
    return q.Eof() || q.Fields(0).IsNull() ? std::string("NULL") : q.Fields(0).AsString();
}

} // namespace qz::test
