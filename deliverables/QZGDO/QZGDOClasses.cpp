// The class factories of QZGDO, in the order the library registers them while it loads.
// Several classes share a coclass; a client creating a shared coclass gets the class
// registered last for it. Companion classes (collections, fields, property sets, ...) live
// only inside their owner: created alone they fail with an error.
#include "backends/access/Access.h"
#include "backends/access/GDatabaseADO.h"
#include "backends/geopackage/GeoPackage.h"
#include "backends/oracle/OracleMDSYS.h"
#include "backends/oracle/OracleO.h"
#include "backends/oracle/OracleR.h"
#include "backends/sqlserver/GRecordSetOraToSQL.h"
#include "backends/sqlserver/LiteralConversionQZ.h"
#include "backends/sqlserver/SQLServer.h"
#include "core/EnumQZ.h"
#include "core/ExtendedPropertySetQZ.h"
#include "core/GErrorsQZ.h"
#include "core/GFieldQZ.h"
#include "core/GFieldVT.h"
#include "core/GFieldsQZ.h"
#include "core/GIndexQZ.h"
#include "core/GRecordSetVT.h"
#include "core/GRecordSetsQZ.h"
#include "core/GTableDefQZ.h"
#include "core/GTableDefsQZ.h"
#include "core/NativeSpatialQueryQZ.h"
#include "core/NotificationQZ.h"
#include "platform/comserver/ComModule.h"
#include "typelibs/QZGDO_TLB.h"

namespace {

using qz::comserver::ClassInfo;
using qz::comserver::CreateFunction;
using qz::comserver::ThreadingModel;

std::string ProgID(const QZGDO_TLB::CoClass& coclass) {
    return std::string("QZGDO.") + coclass.name;
}

// A new object of T answering riid; a failure of T's construction (its settings, say)
// comes back as an HRESULT with error info.
template <class T> CreateFunction Creatable(const QZGDO_TLB::CoClass& coclass) {
    return [progId = ProgID(coclass)](REFIID riid, void** ppv) {
        if (ppv) *ppv = nullptr;
        return qz::ole::ComBoundary(progId, [&] {
            qz::ole::ComPtr<T> object = qz::ole::MakeComObject<T>();
            return object->QueryInterface(riid, ppv);
        });
    };
}

template <class T> CreateFunction Companion() {
    return [](REFIID riid, void** ppv) { return T::CreateAlone(riid, ppv); };
}

CreateFunction StandaloneError() {
    return [](REFIID riid, void** ppv) {
        if (ppv) *ppv = nullptr;
        return qz::ole::ComBoundary(ProgID(QZGDO_TLB::GErrorQZ), [&] {
            auto error =
                qz::ole::MakeComObject<qz::TGErrorQZ>(0, std::string(), 0, std::string(), std::string());
            return error->QueryInterface(riid, ppv);
        });
    };
}

ClassInfo Row(const QZGDO_TLB::CoClass& coclass, CreateFunction create,
              ThreadingModel threading = ThreadingModel::Apartment) {
    return {.clsid = coclass.clsid,
            .progId = ProgID(coclass),
            .description = std::string(coclass.name) + " Objekt",
            .threading = threading,
            .create = std::move(create)};
}

struct ClassTable {
    ClassTable() {
        using namespace QZGDO_TLB;
        auto& module = qz::comserver::ComModule::Instance();
        for (ClassInfo& info : std::vector<ClassInfo>{
                 Row(EnumQZ, Companion<qz::TEnumQZ>()),                                              // 1
                 Row(GFieldsQZ, Companion<qz::TGFieldsQZ>()),                                        // 2
                 Row(GRecordSetsQZ, Companion<qz::TGRecordSetsQZ>()),                                // 3
                 Row(NotificationQZ, Companion<qz::TNotificationQZ>()),                              // 4
                 Row(ExtendedPropertySetQZ, Companion<qz::TEPSGDatabase>()),                         // 5
                 Row(ExtendedPropertySetQZ, Companion<qz::TEPSGTableDefQZ>()),                       // 5
                 Row(ExtendedPropertySetQZ, Companion<qz::TEPSGRecordSetQZ>()),                      // 5
                 Row(ExtendedPropertySetQZ, Companion<qz::TEPSGFieldQZ>()),                          // 5
                 Row(GFieldQZ, Companion<qz::TGFieldQZ>()),                                          // 6
                 Row(GIndexesQZ, Companion<qz::TGIndexesQZ>()),                                      // 7
                 Row(GIndexQZ, Companion<qz::TGIndexQZ>()),                                          // 8
                 Row(GTableDefQZ, Companion<qz::TGTableDefQZ>()),                                    // 9
                 Row(NativeSpatialQueryQZ, Companion<qz::TNativeSpatialQueryQZ>()),                  // 10
                 Row(GErrorQZ, StandaloneError()),                                                   // 11
                 Row(GErrorsQZ, Creatable<qz::TGErrorsQZ>(GErrorsQZ)),                               // 12
                 Row(GTableDefsQZ, Companion<qz::TGTableDefsQZ>()),                                  // 13
                 Row(GFieldQZ, Companion<qz::TGFieldVT>()),                                          // 14
                 Row(GRecordSetQZ, Companion<qz::TGRecordSetVT>()),                                  // 15
                 Row(GDatabaseQZ, Creatable<qz::TGDatabaseQZ>(GDatabaseQZ)),                         // 16
                 Row(OracleO, Creatable<qz::TOracleO>(OracleO)),                                     // 18
                 Row(OracleR, Creatable<qz::TOracleR>(OracleR)),                                     // 20
                 Row(GDatabaseQZ, Creatable<qz::TGDatabaseADO>(GDatabaseQZ)),                        // 22
                 Row(Access, Creatable<qz::TAccess>(Access), ThreadingModel::Single),                // 24
                 Row(GRecordSetQZ, Companion<qz::TGRecordSetOraToSQL>()),                            // 26
                 Row(LiteralConversionQZ, Creatable<qz::TLiteralConversionQZ>(LiteralConversionQZ)), // 27
                 Row(SQLServer, Creatable<qz::TSQLServer>(SQLServer)),                               // 29
                 Row(OracleMDSYS, Creatable<qz::TOracleMDSYS>(OracleMDSYS)),                         // 30
                 Row(GeoPackage, Creatable<qz::TGeoPackage>(GeoPackage)),                            // 33
             })
            module.AddClass(std::move(info));
    }
};

const ClassTable classTable;

} // namespace
