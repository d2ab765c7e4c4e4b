#pragma once
// Oracle's forms that the stand-in answers itself: USER, USERENV('SESSIONID'), TO_DATE with
// the ISO pattern, sequences named with or without their owner, the MDSYS object
// constructors, alias.column.SDO_GTYPE, SDO_FILTER and SDO_RELATE. Texts are rewritten
// before SQLite sees them; the functions are registered on the connection.
#include "platform/dac/values/DbValue.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct sqlite3;

namespace qz::server {

using dac::DbValue;
using dac::ObjectValue;

// Oracle's limit on the length of a name (bytes).
inline constexpr std::size_t kOracleNameLimit = 30;

// The text SQLite runs for an Oracle statement of a session of `user`:
// - the word USER (not a dotted part, not a call) becomes qz_user();
// - "MDSYS." before an object type or constructor (SDO_GEOMETRY, SDO_POINT_TYPE,
//   SDO_ELEM_INFO_ARRAY, SDO_ORDINATE_ARRAY, SDO_DIM_ARRAY, SDO_DIM_ELEMENT) is dropped;
// - a.b.SDO_GTYPE (and SDO_SRID) becomes qz_sdo_attr(a.b, 'SDO_GTYPE');
// - CREATE TABLE, VIEW and INDEX of an unqualified name create it in the user's schema.
// String literals, quoted identifiers and comments pass unchanged.
std::string OracleText(std::string_view sql, std::string_view user);

// The first name in `sql` (outside literals and comments; a quoted name without its quotes)
// longer than Oracle allows, or empty.
std::string OverlongName(std::string_view sql);

// The session a connection's functions read.
struct OracleSessionInfo {
    std::string user;      // upper case
    int64_t sessionId = 0; // USERENV('SESSIONID')
};

// USERENV, qz_user, TO_DATE (ISO and German patterns), qz_nextval (an unqualified name is
// the user's sequence), the constructors, qz_sdo_attr, SDO_FILTER and SDO_RELATE. `session`
// must outlive the connection's handle.
void RegisterOracleFunctions(sqlite3* db, const OracleSessionInfo* session);

// The exact test behind SDO_RELATE: true when `geometry` and `window` stand in the relation
// `mask` ("ANYINTERACT" or "INSIDE", upper case). A geometry engine lives above this layer,
// so the back end that has one fills the hook; without it SDO_RELATE fails saying so.
using SdoRelateHook =
    std::function<bool(const ObjectValue& geometry, const ObjectValue& window, std::string_view mask)>;
void SetSdoRelateHook(SdoRelateHook hook);

// An Oracle array of objects (such as SDO_DIM_ARRAY) kept in an ObjectValue: its items are
// the attributes "1", "2", ... in order.
std::shared_ptr<ObjectValue> MakeObjectArray(std::string typeName,
                                             const std::vector<std::shared_ptr<ObjectValue>>& items);
std::vector<std::shared_ptr<ObjectValue>> ObjectArrayItems(const ObjectValue& array);

// The bounding box of an SDO_GEOMETRY (its point, else its ordinates read by the vertex
// width of SDO_GTYPE); false when it has no coordinates.
struct SdoEnvelope {
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
};
bool SdoGeometryEnvelope(const ObjectValue& geometry, SdoEnvelope& box);

} // namespace qz::server
