#pragma once
// TGDatabaseOra: the base of the Oracle database classes.
#include "core/GDatabaseQZ.h"

namespace qz {

class TGDatabaseOra : public TGDatabaseQZ {
public:
    TGDatabaseOra();
    const char* ClassName() const override { return "TGDatabaseOra"; }
    void OpenDatabase(const std::string& Name, const VARIANT& Exclusive, const VARIANT& ReadOnly,
                      const VARIANT& ModTrack, const VARIANT& Connect) override;
};

} // namespace qz
