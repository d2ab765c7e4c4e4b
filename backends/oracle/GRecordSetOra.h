#pragma once
// The recordsets of the Oracle data servers. TGRecordSetOra holds the common part of Open:
// the dataset, the key and geometry field names and the select list. TGRecordSetOraO, the
// recordset of the object-model servers, leaves the geometry column out of its select (its
// field reads it through a blob cache), turns GeoMedia's spatial filter into an Oracle
// Spatial predicate against a window rectangle, and numbers new rows from the key's
// sequence; cursor, bookmarks, editing and logging are those of TGRecordSetDAC.
//
// TGRecordSetOraR, the recordset of the relational server, selects the feature table's
// columns and GDO_GID; its geometry field reads the _SDOGEOM rows. A window filter is
// answered in the client: the rows of the features the tile component preselects (all
// features without one) are read once and tested against the window, and the survivors'
// keys become the select's condition, 350 to a line joined by UNION. Envelope overlap with
// a tile component, and a text layer with more than 350 survivors, take the component's
// condition alone. Edits write the feature row and then the geometry's rows in one
// transaction.
//
// Only the window's numbers reach the SQL text (written with "." whatever the locale, and
// read back exactly); names go through Oracle's quoting.
#include "core/recordsets/GRecordSetDAC.h"
#include "platform/rtl/DateTime.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qz {

class TGDatabaseOra;
class TGFieldOraSDOGeom;
class TOracleO;
class TOracleR;
class TSDOLoaderBlob;

// How many keys one line of a relational key list holds.
inline constexpr int32_t kOraKeysPerLine = 350;

// The predicate of a window filter on GeomField: Op 1 SDO_RELATE inside, 3 SDO_RELATE
// anyinteract, any other SDO_FILTER; SRID NULL when not above 0.
std::string OraWindowPredicate(const std::string& GeomField, int32_t Op, int32_t SRID, double XMin,
                               double YMin, double XMax, double YMax);
// Removes the items of a select list that name Column (letter case ignored, quoted or
// qualified by an alias); true when one went. Items that only contain the name stay.
bool RemoveSelectItem(const std::string& Column, std::string& List);

class TGRecordSetOra : public TGRecordSetDAC {
public:
    TGRecordSetOra(TGDatabaseOra* Database, const std::string& Name);
    const char* ClassName() const override { return "TGRecordSetOra"; }

    void Open(const VARIANT& Type_, const VARIANT& Options, const VARIANT& SpatialOp,
              const VARIANT& SpatialGeometryFilter, const VARIANT& GeometryFieldName) override;

protected:
    TGDatabaseOra& OraDb() const;
    // The row refresh by key (Select, then the key condition) and the table rows are written
    // to, for a statement over the table itself.
    void SetRefreshAndUpdatingTable(const std::string& Select);
    // Opens the query and makes the fields: the table's, then the geometry field's, which is
    // answered (null without a geometry field). A query the provider opened read-only for its
    // shape alone is made writable again.
    TGFieldQZ* OpenQueryAndFields();
};

class TGRecordSetOraO : public TGRecordSetOra {
public:
    TGRecordSetOraO(TOracleO* Database, const std::string& Name);
    const char* ClassName() const override { return "TGRecordSetOraO"; }

    void Open(const VARIANT& Type_, const VARIANT& Options, const VARIANT& SpatialOp,
              const VARIANT& SpatialGeometryFilter, const VARIANT& GeometryFieldName) override;
    void AddNew() override;
    // The geometry set on the row is no longer what it reads.
    void CancelUpdate() override;
    void Update() override;

private:
    TOracleO& ODb() const;
    void CancelLastGeom();
};

class TGRecordSetOraR : public TGRecordSetOra {
public:
    using Clock = std::function<rtl::TDateTime()>;

    TGRecordSetOraR(TOracleR* Database, const std::string& Name);
    ~TGRecordSetOraR() override;
    const char* ClassName() const override { return "TGRecordSetOraR"; }

    void Open(const VARIANT& Type_, const VARIANT& Options, const VARIANT& SpatialOp,
              const VARIANT& SpatialGeometryFilter, const VARIANT& GeometryFieldName) override;
    void AddNew() override;
    void CancelUpdate() override;
    void Delete() override;
    void Edit() override;
    // Positions by the bookmark; then, for five seconds after another recordset of the
    // database read the modification log, every landing re-reads the row and drops its
    // cached geometry, as the log may name rows this recordset still shows as they were.
    void Set_Bookmark(const VARIANT& Bookmark) override;
    void Update() override;

    // The loader Open filled for the window filter, handed to the geometry field; the
    // recordset forgets it.
    std::unique_ptr<TSDOLoaderBlob> GetLoaderAndSetNil();
    // The time Set_Bookmark goes by (the local clock unless set).
    void SetClock(Clock Value) { FClock = std::move(Value); }

private:
    TOracleR& RDb() const;
    TGFieldOraSDOGeom* SDOGeomField() const;
    // The statement of a window filter on the select S (no WHERE) with the condition W;
    // W becomes the condition the geometry field selects its rows by.
    std::vector<std::string> FilterStatement(const std::string& S, std::string& W, int32_t SpatialOp,
                                             double XMin, double YMin, double XMax, double YMax, bool IsText);
    rtl::TDateTime Now() const;

    std::unique_ptr<TSDOLoaderBlob> FLoader;
    Clock FClock;
};

} // namespace qz
