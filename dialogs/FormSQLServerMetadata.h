#pragma once
// TfrmSQLServerMetadata: the modal form "Edit/Check SQLServer Metadata" that the SQL Server
// connection page opens. It shows dbo.GEOMETRY_COLUMNS in an editable grid and creates and
// maintains the metadata the data server reads: the table itself, a row per geometry column
// with values derived from a sample of the table, default extents from the coordinate-system
// catalogue, the SRID written into the geometries, spatial indexes, the VERSION column, the
// modification-log tables and the procedure InsertModificationLog.
//
// Every name that reaches a statement (schema, table, column, index) is a bracket
// identifier, every value a bound parameter; the schema inside the procedure body is a
// string literal with its quotes doubled.
#include "foundation/arrays/TArrayWithString.h"
#include "platform/dac/Query.h"
#include "platform/server/ServerConnection.h"
#include "platform/vcl/controls/StdCtrls.h"
#include "platform/vcl/data/DBCtrls.h"
#include "platform/vcl/data/DBGridEh.h"
#include "platform/vcl/forms/Forms.h"

#include <memory>
#include <set>
#include <string>

namespace qz {

// The connection options of the data server's settings (cOV_SQLENCRYPT, cOV_SQLTRUSTSERVER
// and the provider from cOV_SQLPROVIDER), with the settings' defaults. The caller reads the
// settings and hands them over: the form itself reads no settings.
inline server::ServerOptions DefaultSQLServerOptions() {
    return server::ServerOptions{false, true, 0};
}

class TfrmSQLServerMetadata : public vcl::TForm {
public:
    TfrmSQLServerMetadata();

    // Set by the caller before ShowModal.
    std::string Server;
    std::string User; // empty: Windows authentication
    std::string Password;
    std::string Database;
    std::string Schema; // a schema, "DEFAULT" (or empty) for the login's default schema, or "ALL"
    double Tolerance = 0;
    bool GeoMedia = false; // report missing log tables, load the EPSG*.CSF catalogue
    bool ArcGIS = false;   // also load the EPSG*.PRJ catalogue
    std::string EPSG_Pfad;
    server::ServerOptions ConnectOptions = DefaultSQLServerOptions();

    // The schema the form works in once connected: Schema, with "DEFAULT" or empty turned
    // into the login's default schema; and the schema of the log tables and the procedure
    // ("dbo" for "ALL", where the data server looks for them).
    const std::string& WorkSchema() const { return FSchema; }
    std::string LogSchema() const;
    // The SQL Server major version minus 9.
    int Version() const { return FVersion; }
    const TArrayWithString* Catalogue() const { return FCSArray.get(); }

    server::ServerConnection MSCon;
    dac::Query GeomT{MSCon};
    vcl::TDataSource SourceGeom{*this, "SourceGeom"};
    vcl::TDBGridEh GridGeom{*this, "GridGeom"};
    vcl::TDBNavigator NavigatorGeom{*this, "NavigatorGeom"};
    vcl::TButton btCreateGeom{*this, "btCreateGeom"};
    vcl::TButton btFillGeom{*this, "btFillGeom"};
    vcl::TButton btDefaultBounds{*this, "btDefaultBounds"};
    vcl::TButton btCreateModLog{*this, "btCreateModLog"};
    vcl::TButton btInstallModLog{*this, "btInstallModLog"};
    vcl::TButton btUpdateSRID{*this, "btUpdateSRID"};
    vcl::TButton btSpatialIndex{*this, "btSpatialIndex"};
    vcl::TButton btClose{*this, "btClose"};

    // Handlers bound in the form.
    void FormShow();
    void FormHide();
    void GeomTAfterOpen();
    void GridGeomSelectionChanged();
    void btCreateGeomClick();
    void btFillGeomClick();
    void btDefaultBoundsClick();
    void btCreateModLogClick();
    void btInstallModLogClick();
    void btUpdateSRIDClick();
    void btSpatialIndexClick();

    // "GEOMETRY", "POINT", ... with "Z", "M" or "ZM" for a type code of the geometry converter.
    static std::string GeometryTypeName(int32_t code);

private:
    bool TableExists(const std::string& name);
    void CheckLogTables();
    void OpenGeometryColumns();
    void AddVersionColumn();
    bool IsNewGeometryColumn(const std::string& schema, const std::string& table,
                             const std::string& column) const;
    void DeriveRowValues();
    std::string PrimaryKeyOf(const std::string& schema, const std::string& table);
    void ResolveSchema();
    void OpenGeomT();
    void CloseGeomT();
    // The rows selected in the grid, in the order of the dataset.
    template <class Fn> void ForSelectedRows(Fn&& fn);

    std::string FSchema;
    std::unique_ptr<TArrayWithString> FCSArray;
    int FVersion = 1;
    std::set<std::string> FKnown; // keys of the rows of GeomT while filling
};

} // namespace qz
