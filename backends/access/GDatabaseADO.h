#pragma once
// TGDatabaseADO: the database over an ADO connection, base of the Access data server.
#include "core/GDatabaseQZ.h"

namespace qz {

class TGDatabaseADO : public TGDatabaseQZ {
public:
    TGDatabaseADO();
    const char* ClassName() const override { return "TGDatabaseADO"; }
};

} // namespace qz
