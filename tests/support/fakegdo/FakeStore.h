#pragma once
// The data of the fake data server that stands in for the real back ends in the host's and
// the command utilities' tests: tables of values, answers to statements given as text, the
// data server's late-bound answers (key fields, temporal identifiers, uncommitted changes),
// and a log of every OpenRecordset request. One store per location, built from a fixture
// named by the location: "kataster" (SQL Server-like: GDO metadata under "dbo." and a
// geometry table), "parcel" (Access-like: the key-field statements for the feature PAR'CEL),
// "empty". Options follow a '?' and are joined by '&': "open=fail" (OpenDatabase fails),
// "reopen=fail" (every OpenDatabase after the first fails), "uncommited=1" or
// "uncommited=fail".
#include "platform/ole/values/Variant.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qz::test {

struct FakeColumn {
    FakeColumn(std::string n, SHORT t = 10, LONG s = 0) : name(std::move(n)), type(t), subType(s) {}
    std::string name;
    SHORT type;   // GDO field type (10 text)
    LONG subType; // a geometry field's geometry type
};

struct FakeTable {
    std::string name;
    std::vector<FakeColumn> columns;
    std::vector<std::vector<ole::Variant>> rows;
    std::string description;

    std::size_t Column(std::string_view column) const; // -1 (as size_t) when absent
};

struct FakeRequest {
    std::string text;
    std::string type;    // the type argument as text, "" when left out
    std::string options; // the options argument as text, "" when left out
};

struct FakeStore {
    std::string fixture;
    std::string aliasTable = "GAliasTable";
    std::vector<FakeTable> tables;
    std::map<std::string, FakeTable> statements; // exact statement text -> its rows
    std::map<std::string, std::string> primKeys; // table -> key field (GetPrimKeyFieldName)
    std::map<std::string, std::string> kennung;  // table -> temporal identifier record
    bool uncommited = false;
    bool failUncommited = false;
    bool failOpen = false;
    bool failReopen = false;
    int opens = 0;
    std::string lastConnect;
    std::vector<FakeRequest> log;

    FakeTable* Table(std::string_view name);
};

// The store of a location (made from its fixture on first use; kept until reset).
std::shared_ptr<FakeStore> FakeStoreAt(const std::string& location);
// Forgets every store (a test starts afresh).
void ResetFakeStores();

// A geometry blob as a byte-array Variant: a closed square ring from (x, y) with side `side`.
ole::Variant SquareBlob(double x, double y, double side);

} // namespace qz::test
