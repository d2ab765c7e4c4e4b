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
#include "core/base/EnumQZ.h"
#include "core/base/ExtendedPropertySetQZ.h"
#include "core/database/GErrorsQZ.h"
#include "core/database/NativeSpatialQueryQZ.h"
#include "core/fields/GFieldQZ.h"
#include "core/fields/GFieldsQZ.h"
#include "core/fields/GIndexQZ.h"
#include "core/fields/GTableDefQZ.h"
#include "core/fields/GTableDefsQZ.h"
#include "core/recordsets/GFieldVT.h"
#include "core/recordsets/GRecordSetVT.h"
#include "core/recordsets/GRecordSetsQZ.h"
#include "core/recordsets/NotificationQZ.h"
#include "platform/comserver/ComModule.h"
#include "typelibs/QZGDO_TLB.h"

namespace {

using qz::comserver::ClassInfo;
using qz::comserver::CreateFunction;
using qz::comserver::ThreadingModel;

// Builds the ProgID as "QZGDO." followed by the coclass's name, so a coclass named Access gives
// "QZGDO.Access". The same string is the registered ProgID and the source name that creation
// failures report in their error info.
std::string ProgID(const QZGDO_TLB::CoClass& coclass) {
    return std::string("QZGDO.") + coclass.name;
}

// A new object of T answering riid; a failure of T's construction (its settings, say)
// comes back as an HRESULT with error info.
template <class T> CreateFunction Creatable(const QZGDO_TLB::CoClass& coclass) {
    // The ProgID is computed once, when the row is built, and captured by value. Every later
    // creation call reuses it as the source that ComBoundary puts on error info.
    return [progId = ProgID(coclass)](REFIID riid, void** ppv) {
        // Clearing the out pointer first means the caller sees null on every failure path,
        // including an exception thrown before QueryInterface runs. A null ppv is simply not
        // written here.
        if (ppv) *ppv = nullptr;
        return qz::ole::ComBoundary(progId, [&] {
            // The new object is held by a ComPtr for the length of the lambda. If QueryInterface
            // refuses riid, the ComPtr's reference is dropped when the lambda returns. On success,
            // the reference QueryInterface hands the caller is what remains.
            qz::ole::ComPtr<T> object = qz::ole::MakeComObject<T>();
            return object->QueryInterface(riid, ppv);
        });
    };
}

// Neither clears ppv nor goes through ComBoundary. Whatever T::CreateAlone returns and leaves in
// ppv is exactly what the client gets.
template <class T> CreateFunction Companion() {
    return [](REFIID riid, void** ppv) { return T::CreateAlone(riid, ppv); };
}

// Creating GErrorQZ on its own yields a fresh error object built from zeros and empty strings. Any
// failure is reported under GErrorQZ's ProgID.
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

// A class of the coclass C, whose default interface is I.
template <const QZGDO_TLB::CoClass& C, class I>
ClassInfo Row(CreateFunction create, ThreadingModel threading = ThreadingModel::Apartment) {
    // Checked at compile time: a row that pairs a coclass with an interface other than its
    // declared default interface does not build.
    static_assert(qz::ole::IidOf<I>() == C.defaultInterface, "the coclass's default interface");
    // CLSID, ProgID and the "<name> Objekt" description all come from the coclass. Rows that share
    // a coclass therefore register identical keys: ExtendedPropertySetQZ four times, and GFieldQZ,
    // GRecordSetQZ and GDatabaseQZ twice each.
    return {.clsid = C.clsid,
            .progId = ProgID(C),
            .description = std::string(C.name) + " Objekt",
            .threading = threading,
            .create = std::move(create),
            .defaultInterface = &qz::ole::InterfaceTypeOf<I>()};
}

// Constructed once, as classTable, during this file's dynamic initialization while the library
// loads. Its constructor is the whole registration.
struct ClassTable {
    ClassTable() {
        using namespace QZGDO_TLB;
        auto& module = qz::comserver::ComModule::Instance();
        // The vector's order is the registration order, and the class registered last for a shared
        // coclass is the one clients get. So GDatabaseQZ yields TGDatabaseADO rather than
        // TGDatabaseQZ, and ExtendedPropertySetQZ yields TEPSGFieldQZ. Reordering rows changes
        // which class a shared coclass creates. Each ClassInfo is moved out of the temporary
        // vector, which lives until the loop ends.
        for (ClassInfo& info : std::vector<ClassInfo>{
                 Row<EnumQZ, IEnumQZ>(Companion<qz::TEnumQZ>()),                                        // 1
                 Row<GFieldsQZ, IGFieldsQZ>(Companion<qz::TGFieldsQZ>()),                               // 2
                 Row<GRecordSetsQZ, IGRecordSetsQZ>(Companion<qz::TGRecordSetsQZ>()),                   // 3
                 Row<NotificationQZ, INotificationQZ>(Companion<qz::TNotificationQZ>()),                // 4
                 Row<ExtendedPropertySetQZ, IExtendedPropertySetQZ>(Companion<qz::TEPSGDatabase>()),    // 5
                 Row<ExtendedPropertySetQZ, IExtendedPropertySetQZ>(Companion<qz::TEPSGTableDefQZ>()),  // 5
                 Row<ExtendedPropertySetQZ, IExtendedPropertySetQZ>(Companion<qz::TEPSGRecordSetQZ>()), // 5
                 Row<ExtendedPropertySetQZ, IExtendedPropertySetQZ>(Companion<qz::TEPSGFieldQZ>()),     // 5
                 Row<GFieldQZ, IGFieldQZ>(Companion<qz::TGFieldQZ>()),                                  // 6
                 Row<GIndexesQZ, IGIndexesQZ>(Companion<qz::TGIndexesQZ>()),                            // 7
                 Row<GIndexQZ, IGIndexQZ>(Companion<qz::TGIndexQZ>()),                                  // 8
                 Row<GTableDefQZ, IGTableDefQZ>(Companion<qz::TGTableDefQZ>()),                         // 9
                 Row<NativeSpatialQueryQZ, INativeSpatialQueryQZ>(
                     Companion<qz::TNativeSpatialQueryQZ>()),                                  // 10
                 Row<GErrorQZ, IGErrorQZ>(StandaloneError()),                                  // 11
                 Row<GErrorsQZ, IGErrorsQZ>(Creatable<qz::TGErrorsQZ>(GErrorsQZ)),             // 12
                 Row<GTableDefsQZ, IGTableDefsQZ>(Companion<qz::TGTableDefsQZ>()),             // 13
                 Row<GFieldQZ, IGFieldQZ>(Companion<qz::TGFieldVT>()),                         // 14
                 Row<GRecordSetQZ, IGRecordSetQZ>(Companion<qz::TGRecordSetVT>()),             // 15
                 Row<GDatabaseQZ, IGDatabaseQZ>(Creatable<qz::TGDatabaseQZ>(GDatabaseQZ)),     // 16
                 Row<OracleO, IOracleO>(Creatable<qz::TOracleO>(OracleO)),                     // 18
                 Row<OracleR, IOracleR>(Creatable<qz::TOracleR>(OracleR)),                     // 20
                 Row<GDatabaseQZ, IGDatabaseQZ>(Creatable<qz::TGDatabaseADO>(GDatabaseQZ)),    // 22
                 Row<Access, IAccess>(Creatable<qz::TAccess>(Access), ThreadingModel::Single), // 24
                 Row<GRecordSetQZ, IGRecordSetQZ>(Companion<qz::TGRecordSetOraToSQL>()),       // 26
                 Row<LiteralConversionQZ, ILiteralConversionQZ>(
                     Creatable<qz::TLiteralConversionQZ_Date>(LiteralConversionQZ)),       // 27
                 Row<SQLServer, ISQLServer>(Creatable<qz::TSQLServer>(SQLServer)),         // 29
                 Row<OracleMDSYS, IOracleMDSYS>(Creatable<qz::TOracleMDSYS>(OracleMDSYS)), // 30
                 Row<GeoPackage, IGeoPackage>(Creatable<qz::TGeoPackage>(GeoPackage)),     // 33
             })
            module.AddClass(std::move(info));
    }
};

// Without this object nothing in the table is added to the module.
const ClassTable classTable;

} // namespace
