#pragma once
// The fake data server's COM classes: a database answering GDO (tables and scripted
// statements as recordsets, table definitions, the GAliasTable name) and, for the classes
// that stand in for the system's data server, its late-bound members GetPrimKeyFieldName,
// GetOrvada_Kennung and Uncommited. The Access-like class has no such members, as another
// data server has not.
#include "platform/ole/types/ComPtr.h"

namespace qz::test {

// ProgIDs and classes of the fake, for a temporary registry: the data server's SQL Server,
// GeoPackage, Oracle object and Oracle relational classes, and the host's Access server.
inline constexpr CLSID CLSID_FakeSQLServer = MakeGuid("{4E1D8A37-0B6C-4F29-A3E1-7C5D9B2F6A10}");
inline constexpr CLSID CLSID_FakeGeoPackage = MakeGuid("{4E1D8A37-0B6C-4F29-A3E1-7C5D9B2F6A11}");
inline constexpr CLSID CLSID_FakeOracleO = MakeGuid("{4E1D8A37-0B6C-4F29-A3E1-7C5D9B2F6A12}");
inline constexpr CLSID CLSID_FakeOracleR = MakeGuid("{4E1D8A37-0B6C-4F29-A3E1-7C5D9B2F6A13}");
inline constexpr CLSID CLSID_FakeAccess = MakeGuid("{4E1D8A37-0B6C-4F29-A3E1-7C5D9B2F6A14}");

// A new database of the data server's kind (with its late-bound members) or of another kind.
ole::ComPtr<IDispatch> MakeFakeDatabase(bool dataServer);

// Registers the five classes with this process and writes their ProgIDs ("QZGDO.SQLServer",
// "QZGDO.GeoPackage", "QZGDO.OracleO", "QZGDO.OracleR", "Access.GDatabase") into the current
// registry without a library, as the host does for its own classes.
void RegisterFakeDataServersInProcess();

} // namespace qz::test
