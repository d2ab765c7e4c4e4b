#pragma once
// The utility routines every command library uses to find its way through the host's object
// model: the data server's connections, connections, queries and key fields by name, a
// feature class as a recordset through an originating pipe, a recordset's pipe chain back to
// its source, the connection, feature-class and field combo boxes of the command forms, the
// data server's uncommitted changes and reloading its connections.
//
// The routines keep no state. Errors of host calls propagate unless a routine says it
// swallows them. Names compare exactly and case-sensitively unless said otherwise.
#include "platform/gdo/GRecordset.h"
#include "platform/gmapi/Application.h"
#include "platform/gmapi/Connection.h"
#include "platform/gmapi/Pipes.h"
#include "platform/gmapi/QueryFolders.h"
#include "platform/ole/types/ComPtr.h"
#include "platform/ole/values/Variant.h"
#include "platform/vcl/forms/Classes.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qz {

// A set of geometry-type codes (bit n: code n accepted; codes outside 0..15 are never members)
// and the set of all kinds: codes 0, 1, 2, 3, 4, 5 and 9.
using TGeometrieTypSet = uint16_t;
inline constexpr TGeometrieTypSet cAlleGeometrieTypen = 0x023F;
constexpr bool IstGeometrieTyp(int code, TGeometrieTypSet set) {
    return code >= 0 && code <= 15 && ((static_cast<unsigned>(set) >> code) & 1u) != 0;
}

// The separator of a query's path below the folder "Queries", and that folder's name (also
// the last item of a connection combo that stands for the queries).
inline constexpr char cQTrenner = '\\';
inline constexpr const char* cQueries = "Queries";

// What the combo fillers use of a combo box: its items, its text and whether it is enabled.
// The forms' combo boxes reach the fillers through an adapter of this shape.
class TGMComboBox {
public:
    virtual ~TGMComboBox() = default;
    virtual std::size_t ItemCount() const = 0;
    virtual std::string Item(std::size_t index) const = 0;
    virtual void ClearItems() = 0;
    virtual void AddItem(const std::string& item) = 0;
    virtual std::string Text() const = 0;
    virtual void SetText(const std::string& text) = 0;
    virtual void SetEnabled(bool enabled) = 0;

    // The position of an item, -1 when absent.
    int IndexOf(const std::string& item) const;
};

// A combo box's contents alone: for tests and for callers without a form.
class TGMComboItems final : public TGMComboBox {
public:
    std::vector<std::string> items;
    std::string text;
    bool enabled = true;

    std::size_t ItemCount() const override { return items.size(); }
    std::string Item(std::size_t index) const override { return items.at(index); }
    void ClearItems() override { items.clear(); }
    void AddItem(const std::string& item) override { items.push_back(item); }
    std::string Text() const override { return text; }
    void SetText(const std::string& t) override { text = t; }
    void SetEnabled(bool e) override { enabled = e; }
};

// Shows an exception the way the application shows one no handler caught.
using TExceptionBox = std::function<void(const std::exception&)>;

// Connections.

// True for the data server's connection types "QZGDO.OracleR", "QZGDO.OracleO" and
// "QZGDO.SQLServer", exactly; false for every other text.
bool IsQZGDOConnection(std::string_view typeText);
// The connection of the active document named Name (open or not). On a miss the result is
// false and Connection is empty. Without a document it raises.
bool OpenConnectionByName(gmapi::DGMApplication* app, std::string_view name,
                          ole::ComPtr<gmapi::DGMConnection>& connection);
// Some connection is a data-server connection whose status is not 0; false without document
// and on any error.
bool HasOpenQZGDOConnection(gmapi::DGMApplication* app);

// What the data server's connections say about uncommitted changes: asked one by one, a
// connection that cannot be asked does not hide another's changes.
enum class TUncommitedAntwort { KeineAenderungen, Aenderungen, NichtErmittelbar };
// Asks every open data-server connection's database for "Uncommited" (late-bound): changes
// when one says so; else "could not ask" when one could not be asked; else no changes (also
// without document).
TUncommitedAntwort AnyConnectionUncommited(gmapi::DGMApplication* app);
// Refreshes every open data-server connection (its entry 34 with False), then the document (29).
void RefreshQZGDOConnections(gmapi::DGMApplication* app);
// Reloads every open data-server connection in collection order: the status text "lade
// Metadaten für " + its description + "...", then its entries 33, 32 and 36. A connection that
// fails does not stop the others; afterwards the status text is cleared, the application's 46
// runs with 40059 and the document refreshes (29). Returns the failures, one "name: message"
// each.
std::vector<std::string> ReconnectConnections(gmapi::DGMApplication* app);

// Connect information.

struct TConnectInfo {
    std::string user, password, host, schema, database;
};
// The parts of a connection's connect-info text, read by the form its type uses: the SQL Server
// form for "QZGDO.SQLServer" (host, user, password, database, schema), the Oracle object form
// for "QZGDO.OracleO" and "QZGDO.OracleMDSYS" (user, password, host, schema), the relational
// form for "QZGDO.OracleR" (user, password, host). Other types give nothing.
TConnectInfo SplitConnectInfo(std::string_view connectionType, std::string_view text);
// Sets "UserName", "Password" and "Host" late-bound on Target (errors propagate), then "Schema"
// and "Database" (an error on either is swallowed, and the other is still set).
void SetConnectionCredentials(std::string_view connectionType, std::string_view text, IDispatch* target);

// Metadata and key fields (late-bound on the connection's database where the data server's
// own members are called).

// The schema prefix of the metadata tables: the text of the database's GAliasTable before
// its first "." and the ".", empty without ".".
std::string GetSchemaPrefix(gmapi::DGMConnection* connection);
// The data server's temporal identifier record of a table; errors propagate.
std::string CallGetOrvadaKennung(gmapi::DGMConnection* connection, std::string_view tableName);
// The key field of a feature class, four strategies chained: the data server's
// GetPrimKeyFieldName, else the joined metadata query, else the field lookup per key
// IndexID, else the same through the database's late-bound OpenRecordSet with 4 and 260.
// Empty when none finds one. In every statement the feature name is a string literal with
// its quotes doubled and an IndexID an integer (any other value ends that strategy).
std::string GetFeatureKeyField(gmapi::DGMConnection* connection, std::string_view featureName);
std::string GetKeyFieldJoined(gmapi::DGMConnection* connection, std::string_view featureName);
std::string GetKeyFieldFromFieldLookup(gmapi::DGMConnection* connection, std::string_view featureName);
std::string GetKeyFieldByIndexID(gmapi::DGMConnection* connection, std::string_view featureName);

// Statements and their values.

// A statement's text literal: in single quotes, each quote inside doubled, so that no value
// ends the literal.
std::string SqlTextLiteral(std::string_view value);
// The Variant kinds that hold an integer: VT_I1, VT_UI1, VT_I2, VT_UI2, VT_I4, VT_UI4, VT_INT,
// VT_UINT and VT_I8 (never by reference).
bool IsIntegerVarType(VARTYPE vt);
// The integer kinds and VT_R4, VT_R8, VT_CY and VT_DECIMAL.
bool IsNumberVarType(VARTYPE vt);

// Fields.

// The names a metadata-service call (GetTables, GetFields) hands back in its second,
// by-reference argument.
std::vector<std::string> MetadataServiceNames(IDispatch* service, const char* method);

// The field at the 0-based Index of the recordset's fields, and its value on the current record.
ole::ComPtr<gdo::GField> FieldAt(gdo::GRecordset& recordset, LONG index);
ole::Variant FieldValueAt(gdo::GRecordset& recordset, LONG index);
// The 0-based index of the field named FieldName, -1 when none.
int GetFieldIndexByName(gdo::GRecordset* recordset, std::string_view fieldName);
// The geometry-type code (SubType mod 10) of a geometry field (type 32 or more): of the first
// one named FieldName, or, with an empty FieldName, of the first one, whose name it stores.
// 9 when there is none.
int GetGeometryFieldInfo(gdo::GRecordset* recordset, std::string& fieldName);
// The same number of fields, with equal Name, SourceDatabase, SourceTable and SourceField
// position by position.
bool SameFieldStructure(gdo::GRecordset* recordset1, gdo::GRecordset* recordset2);

// Queries.

// The query of the first folder named "Queries": a name it holds exactly, else a path below
// it, sub-folder names and the query's name joined by "\" ("Ortsteil\Parzellen"). On a miss
// the result is false and Query is empty.
bool FindQueryByName(gmapi::DGMApplication* app, std::string_view queryName,
                     ole::ComPtr<gmapi::_DGMQuery>& query);
// Appends Query to the first folder named FolderName; an error while appending is swallowed,
// nothing happens without such a folder.
void AddQueryToFolder(gmapi::_DGMQuery* query, gmapi::DGMApplication* app, std::string_view folderName);
// False when the first folder named FolderName holds a query named QueryName.
bool IsQueryNameUnique(gmapi::DGMApplication* app, std::string_view queryName, std::string_view folderName);

// Pipes.

// What an originating pipe's Table holds for a feature class: its name, which the data
// server reads as a name and quotes as its store does; a name that would read as a statement
// (it begins with SELECT or WITH) as a statement reading that table whole, the name quoted.
std::string PipeTable(std::string_view featureName);
// A feature class as the output of a new originating pipe on the connection ConnectionName
// (nothing when there is none): table FeatureName, the filter when given, the geometry field
// (the table's primary one when GeometryField is empty, which it then receives), with
// SetCoordSystem the connection's coordinate system; the output's query is named
// ConnectionName, TAB, FeatureName.
void OpenFeatureClassPipe(gmapi::DGMApplication* app, std::string_view connectionName,
                          std::string_view featureName, std::string_view filter, bool setCoordSystem,
                          std::string& geometryField, ole::ComPtr<gdo::GRecordset>& recordset);
// The recordset of the first visible, shown, locatable record legend entry of the map view
// whose fields match the pipe's output; empty when there is none.
void FindLegendRecordset(IDispatch* pipe, IDispatch* mapView, ole::ComPtr<gdo::GRecordset>& recordset);
// The originating pipe a recordset comes from, walked back through the pipes' inputs (a union
// through the legend entry it feeds, an equijoin through its left input); empty when the chain
// ends elsewhere or runs in a circle.
void WalkPipeChain(gdo::GRecordset* recordset, IDispatch* mapView, ole::ComPtr<gmapi::OriginatingPipe>& pipe);

// Combo boxes.

// The connections whose status is 1 (and that are the data server's, and read-write, when asked),
// then "Queries" when asked; the text is the first item (empty when none).
void FillConnectionCombo(gmapi::DGMApplication* app, bool addQueries, bool onlyDataServer, bool onlyWritable,
                         TGMComboBox& combo);
// The feature classes of the connection chosen in ConnectionCombo whose geometry-type code is
// in TypeSet (a table whose metadata cannot be read is shown through ExceptionBox and left
// out), or, with "Queries" chosen, the queries below "Queries" by their path.
void FillFeatureClassCombo(gmapi::DGMApplication* app, TGeometrieTypSet typeSet, TGMComboBox& connectionCombo,
                           TGMComboBox& featureCombo, const TExceptionBox& exceptionBox);
// The displayable fields of the feature class (or query) chosen, geometry fields only with
// IncludeGeometry; the field combo is enabled exactly when a feature class is chosen.
void FillFieldCombo(gmapi::DGMApplication* app, TGMComboBox& connectionCombo, TGMComboBox& featureCombo,
                    bool includeGeometry, TGMComboBox& fieldCombo);

// The topology library's own routines.

// Switches the data server's modification logging of the connection named ConnectionName
// (its extended property "DisableModificationLogging"). Nothing happens for "Queries", for a
// name that is not an open connection, or when the database offers no extended property set;
// a refused property write raises.
void SetDisableModificationLogging(gmapi::DGMApplication* app, std::string_view connectionName, bool value);
// The descriptions of the database's errors, joined without separator. Raises when the
// connection has no database or its errors cannot be read.
void GetConnectionErrors(gmapi::DGMConnection* connection, std::string& text);
// The connection's default coordinate system: the extended property "DefaultCoordinateSystem"
// (result false), else the first value of the table the metadata name as "GCoordSystemTable"
// (result true). Errors of the property read are swallowed, those of the table queries raise;
// a table name that is not a plain identifier is refused before it reaches a statement.
bool GetDefaultCoordSystem(gmapi::DGMConnection* connection, std::string& coordSystem);
// Input behind a new "GeoMedia.CSSTransformPipe" into the document's coordinate system, telling
// whether the pipe is in place; any failure yields Input itself and false.
bool TryWrapInCSSTransformPipe(gmapi::DGMApplication* app, std::string_view geometryFieldName,
                               gdo::GRecordset* input, ole::ComPtr<gdo::GRecordset>& output);
// The same, without the answer.
void WrapInCSSTransformPipe(gmapi::DGMApplication* app, std::string_view geometryFieldName,
                            gdo::GRecordset* input, ole::ComPtr<gdo::GRecordset>& output);
// OpenFeatureClassPipe, wrapped in the transform pipe when it found a geometry field.
void OpenTransformedRecordset(gmapi::DGMApplication* app, std::string_view connectionName,
                              std::string_view featureClass, ole::ComPtr<gdo::GRecordset>& recordset,
                              std::string& geometryFieldName, bool flag, std::string_view filter);
// GDO's numeric field types: byte, integer, long, currency, single and double (2 to 7).
bool IsNumericFieldType(int fieldType);
// Value rounded through its fixed-point text with Decimals digits (halves away from zero on
// the value's significant digits; decimals beyond 18 act as 18). NaN and infinity raise.
double RundeUeberText(uint8_t decimals, double value);

// The parcel search's routines.

// The description (connection member 37) of the first data-server connection of the active
// document whose status is not 0; empty without document, without such a connection and on
// any error.
std::string FirstActiveQZGDOConnection(gmapi::DGMApplication* app);
// The position of Name in List by its table part: the text between the first and the second
// "." when Name has a ".", else Name. The list's own search (letter case ignored) first, then
// each entry's table part compared exactly; -1 when neither finds it.
int IndexOfKeyPart(const vcl::TStrings& list, std::string_view name);

} // namespace qz
