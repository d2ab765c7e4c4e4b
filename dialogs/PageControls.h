#pragma once
// The connection pages as ActiveX controls: the frame around each page's form, with the
// ProgIDs GeoMedia creates them by.
#include "dialogs/ActiveFormControl.h"
#include "dialogs/OracleConnectionProperties.h"
#include "dialogs/SQLServerConProp.h"

namespace qz {

inline constexpr const char* cOracleConnectionPropertiesProgID = "QZGDODialogs.OracleConnectionProperties";
inline constexpr const char* cSQLServerConPropProgID = "QZGDODialogs.SQLServerConProp";

class TOracleConnectionPropertiesControl final
    : public TActiveFormControl<TOracleConnectionPropertiesControl, IOracleConnectionProperties,
                                TOracleConnectionProperties> {
public:
    TOracleConnectionPropertiesControl()
        : TActiveFormControl(DIID_IOracleConnectionPropertiesEvents, kOracleEventIds,
                             cOracleConnectionPropertiesProgID) {}
};

class TSQLServerConPropControl final
    : public TActiveFormControl<TSQLServerConPropControl, ISQLServerConProp, TSQLServerConProp> {
public:
    TSQLServerConPropControl()
        : TActiveFormControl(DIID_ISQLServerConPropEvents, kSQLServerEventIds, cSQLServerConPropProgID) {}
};

} // namespace qz
