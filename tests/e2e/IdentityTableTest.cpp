// Every identity the system is given (class, interface, library: name, GUID, version), written
// out here and held against what registration writes, what the type libraries say and what
// QueryInterface answers on an object of the class.
#include "foundation/blob/GeometryBlob.h"
#include "host/access/AccessDataServer.h"
#include "host/application/Application.h"
#include "host/application/Document.h"
#include "host/outside/OutsideApplication.h"
#include "platform/gdo/ExtendedPropertySet.h"
#include "platform/gdo/GDatabase.h"
#include "platform/gdo/LiteralConversion.h"
#include "platform/gdo/NativeSpatialQuery.h"
#include "platform/gdo/Notification.h"
#include "platform/gmapi/Application.h"
#include "platform/gmapi/Connection.h"
#include "platform/gmapi/Document.h"
#include "platform/gmapi/Geometries.h"
#include "platform/gmapi/HostTypeLibraries.h"
#include "platform/gmapi/ICoordSystem.h"
#include "platform/gmapi/Pipes.h"
#include "platform/gmapi/QueryFolders.h"
#include "platform/gmapi/Services.h"
#include "platform/ole/objects/ConnectionPoint.h"
#include "platform/orvadaapi/OV_Callback_TLB.h"
#include "platform/orvadaapi/Orvada_TLB.h"
#include "platform/qtapi/QT_TLB.h"
#include "tests/e2e/SevenRegisteredLibraries.h"
#include "typelibs/QZGDODialogs_TLB.h"
#include "typelibs/QZGDO_TLB.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

namespace qz::e2e {
namespace {

using ole::ComPtr;
using ole::Variant;

// ---- The seven libraries.

struct LibraryRow {
    // Must equal the name the loaded type library reports for itself, and also serves as the
    // test's name suffix, so each row needs a distinct name made of letters, digits or
    // underscores.
    const char* name;
    // Brace-enclosed GUID string used as the registry key below TypeLib, and also the value that
    // LibidOf hands to the class checks as the expected TypeLib entry of every class and interface
    // of this library.
    const char* libid;
    const char* version; // null where the library's version is not fixed
    // Compared with the lcid in the library's TLIBATTR and formatted in hex for the registry path;
    // rows write it as 0x409 or as 1033, which are the same value and both become the subkey
    // "409".
    LCID locale;         // 0 where not fixed
    // When set, it is checked twice: as the default value of the version key in the registry, and
    // as the help string the loaded library documents for itself.
    const char* helpString;
};

// One row per registered library; the three rows whose version, locale and help string are null
// are checked only for having a single registered version and for the name and libid they report
// when loaded.
const LibraryRow kLibraries[] = {
    {"QZGDO", "{495AB241-5B64-4206-9637-A858EC8CB677}", "1.0", 0x409, "QZGDO Bibliothek"},
    {"QZGDODialogs", "{0CF4CA24-9816-4E56-8594-CBA87420F3A4}", "1.0", 0x409,
     "OracleConnectionPropertiesProj1 Bibliothek"},
    {"GMOrvada", "{DEE049E3-103F-11D3-9246-08001704E9DB}", "1.0", 1033, "GMOrvada Bibliothek"},
    {"QZGMVevaDevev", "{1ED66B5E-7A9B-4AEB-82A3-7AB2E2BB6E57}", "1.0", 1033, "QZGMVevaDevev Bibliothek"},
    {"QZVEROdove", "{E72BF4D6-B771-49FF-83A4-EEEF86DAB741}", nullptr, 0, nullptr},
    {"QZInsertImageByCoord", "{EBBB7D11-DBCB-11D3-B601-000021636E8A}", nullptr, 0, nullptr},
    {"QZExportShape", "{A2AF48F0-DBCE-11D3-B601-000021636E8A}", nullptr, 0, nullptr},
};

// gtest picks up this overload to print a parameter in failure messages, so a failing row shows as
// its library name rather than as raw bytes.
void PrintTo(const LibraryRow& r, std::ostream* os) {
    *os << r.name;
}

// Takes its rows through WithParamInterface and its registry state from the
// SevenRegisteredLibraries fixture, whose registrations every check below reads.
class LibraryIdentity : public SevenRegisteredLibraries, public ::testing::WithParamInterface<LibraryRow> {};

TEST_P(LibraryIdentity, IsRegisteredAndLoadedUnderItsLibid) {
    const LibraryRow& r = GetParam();
    registry::TRegistry reg(registry::HKey::ClassesRoot);
    // Opens HKEY_CLASSES_ROOT\TypeLib\{libid} without write access; a missing key ends the test,
    // since nothing below would have a version to read.
    ASSERT_TRUE(reg.OpenKeyReadOnly(std::string("\\TypeLib\\") + r.libid));
    const std::vector<std::string> versions = reg.GetKeyNames();
    // Exactly one version subkey is allowed, which is what lets versions[0] stand for the
    // registered version in every later step.
    ASSERT_EQ(versions.size(), 1u);
    if (r.version) {
        EXPECT_EQ(versions[0], r.version);
    }
    // Path relative to the classes root, e.g. TypeLib\<libid>\1.0 for a row of version 1.0;
    // ClassesValue reads the default value of such a key.
    const std::string key = std::string("TypeLib\\") + r.libid + "\\" + versions[0];
    if (r.helpString) {
        EXPECT_EQ(ClassesValue(key), r.helpString);
    }
    // The locale subkey is lowercase hex without prefix: 0x409 and 1033 both print as "409",
    // giving TypeLib\<libid>\1.0\409\win32, and the check passes as long as ClassesValue does not
    // answer "<no key>" for it.
    if (r.locale) {
        char locale[16];
        std::snprintf(locale, sizeof locale, "%x", r.locale);
        EXPECT_NE(ClassesValue(key + "\\" + locale + "\\win32"), "<no key>");
    }

    unsigned major = 0;
    unsigned minor = 0;
    // Registry version keys are parsed as two hex numbers, so "1.0" gives major 1 and minor 0; a
    // key that does not yield two numbers ends the test before loading.
    ASSERT_EQ(std::sscanf(versions[0].c_str(), "%x.%x", &major, &minor), 2);
    // Rows without a fixed locale still load with 0x409, so every row is loaded by libid, parsed
    // version and a concrete locale; the ASSERT below stops the test when no library comes back.
    ComPtr<ITypeLib> lib = LoadLibrary(r.libid, WORD(major), WORD(minor), r.locale ? r.locale : 0x409);
    ASSERT_TRUE(lib);
    TLIBATTR* attr = nullptr;
    ASSERT_EQ(lib->GetLibAttr(&attr), S_OK);
    // Proves that the registry entry leads to a library that names itself by the same libid, not
    // just one filed under that key.
    EXPECT_EQ(ole::GuidToString(attr->guid), r.libid);
    if (r.locale) {
        EXPECT_EQ(attr->lcid, r.locale);
    }
    BSTR name = nullptr;
    BSTR help = nullptr;
    // An index of -1 asks for the documentation of the library itself rather than of one of its
    // types; the help context and help file outputs are not wanted and are passed as null.
    ASSERT_EQ(lib->GetDocumentation(-1, &name, &help, nullptr, nullptr), S_OK);
    EXPECT_EQ(ole::Utf8FromBstr(name), r.name);
    if (r.helpString) {
        EXPECT_EQ(ole::Utf8FromBstr(help), r.helpString);
    }
    // The BSTRs filled by GetDocumentation belong to the caller and are freed here once compared.
    SysFreeString(name);
    SysFreeString(help);
}

// ValuesIn takes the array directly; the lambda names each instance after its library, e.g.
// Libraries/LibraryIdentity.IsRegisteredAndLoadedUnderItsLibid/QZGDO.
INSTANTIATE_TEST_SUITE_P(Libraries, LibraryIdentity, ::testing::ValuesIn(kLibraries),
                         [](const ::testing::TestParamInfo<LibraryRow>& p) {
                             return std::string(p.param.name);
                         });

// ---- The libraries they refer to.

struct ReferenceRow {
    // Name of the referring library, used only in messages and test names.
    const char* library;
    // The references compiled into the referring library's generated type-library header; the row
    // holds a view of that array, not a copy, and the test searches it for this row's name, libid
    // and version.
    std::span<const ole::TypeLibraryReference> recorded;
    // Name, libid and version of the referred library, which must both appear among the recorded
    // references and load as a library documenting itself under this name.
    const char* name;
    const char* libid;
    WORD major;
    WORD minor;
    // A type of the referred library that the referring library uses, by name and GUID.
    const char* typeName;
    // Looked up in the referred library with GetTypeInfoOfGuid, so it must be the GUID of a type
    // declared there, not merely one the referring library uses.
    const char* typeGuid;
};

// Prints e.g. QZGDODialogs->PCSS.CoordSystemsMgr.
void PrintTo(const ReferenceRow& r, std::ostream* os) {
    *os << r.library << "->" << r.name << "." << r.typeName;
}

// Built by a function rather than a constant array because each row takes a span over a generated
// header's References array.
std::vector<ReferenceRow> ReferenceRows() {
    const auto gdo = std::span<const ole::TypeLibraryReference>(QZGDO_TLB::References);
    const auto pages = std::span<const ole::TypeLibraryReference>(QZGDODialogs_TLB::References);
    // Three rows share the QZGDODialogs list, so one referring library is checked against several
    // referred types; PClient appears for both referring libraries with the same libid and version
    // 6.0.
    return {
        {"QZGDO", gdo, "PClient", "{40068A10-67F4-11D0-8384-08003601E5F9}", 6, 0, "GDatabase",
         "{6946F650-78F6-11CF-83FC-080036830302}"},
        {"QZGDODialogs", pages, "PClient", "{40068A10-67F4-11D0-8384-08003601E5F9}", 6, 0, "GRecordset",
         "{BCBD18C0-72D2-11CF-8357-08003601E5F9}"},
        {"QZGDODialogs", pages, "PClient", "{40068A10-67F4-11D0-8384-08003601E5F9}", 6, 0, "DGMConnection",
         "{AEAC3EB0-DACB-11CF-A1A2-08003601D502}"},
        {"QZGDODialogs", pages, "PCSS", "{7D377100-8137-11D0-91C4-08003601E0C4}", 6, 0, "CoordSystemsMgr",
         "{535F6210-2996-11CE-9BC7-08003622FF01}"},
    };
}

class ReferenceIdentity : public SevenRegisteredLibraries,
                          public ::testing::WithParamInterface<ReferenceRow> {};

TEST_P(ReferenceIdentity, IsRecordedAndFoundAsTheHostInstalledIt) {
    const ReferenceRow& r = GetParam();
    bool recorded = false;
    // Scans every recorded reference and stays true once one matches on all four fields; a
    // reference with the right libid but another name or version does not count.
    for (const ole::TypeLibraryReference& ref : r.recorded)
        recorded = recorded || (ref.name == r.name && ole::GuidToString(ref.libid) == r.libid &&
                                ref.majorVersion == r.major && ref.minorVersion == r.minor);
    // EXPECT rather than ASSERT: a missing record is reported, and the loading checks below still
    // run.
    EXPECT_TRUE(recorded) << r.library << " records " << r.name << " " << r.libid;

    // Locale 0 is passed because these rows carry no locale.
    ComPtr<ITypeLib> lib = LoadLibrary(r.libid, r.major, r.minor, 0);
    ASSERT_TRUE(lib);
    BSTR name = nullptr;
    ASSERT_EQ(lib->GetDocumentation(-1, &name, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(ole::Utf8FromBstr(name), r.name);
    SysFreeString(name);
    ComPtr<ITypeInfo> type;
    // Guid turns the row's string into a GUID; if the type is not found, the failure message shows
    // the type name beside the HRESULT.
    ASSERT_EQ(lib->GetTypeInfoOfGuid(Guid(r.typeGuid), type.out()), S_OK) << r.typeName;
    // DocumentationOf returns a pair whose first element is the type's name.
    EXPECT_EQ(DocumentationOf(type.get()).first, r.typeName);
}

// Names join referring library, referred library and type with underscores, e.g.
// QZGDODialogs_PClient_GRecordset, which keeps the two PClient rows of QZGDODialogs apart.
INSTANTIATE_TEST_SUITE_P(References, ReferenceIdentity, ::testing::ValuesIn(ReferenceRows()),
                         [](const ::testing::TestParamInfo<ReferenceRow>& p) {
                             return std::string(p.param.library) + "_" + p.param.name + "_" +
                                    p.param.typeName;
                         });

// ---- The classes of the seven libraries with their default interfaces.

struct ClassRow {
    // Library name as in kLibraries; it forms the first half of the ProgID and is turned into a
    // libid by LibidOf.
    const char* library;
    // Second half of the ProgID: QZGDO with Access gives QZGDO.Access.
    const char* coclass;
    const char* clsid;
    // The default interface the coclass declares in its type library; the registry's
    // Interface\{iid} entry must carry this same name.
    const char* interfaceName;
    const char* iid;
    // The default makes rows that leave the field out count as creatable; rows set false for
    // classes whose CoCreateInstance is expected to fail.
    bool alone = true;            // an object of the class can be created by itself
    // When set, the created object must also be a connection-point container with a connection
    // point for this IID.
    const char* events = nullptr; // the outgoing interface of an ActiveX control
};

void PrintTo(const ClassRow& r, std::ostream* os) {
    *os << r.library << "." << r.coclass;
}

// Aggregate rows leave the optional trailing fields out where the defaults hold, so a row of five
// strings is a creatable class without events.
const ClassRow kClasses[] = {
    {"QZGDO", "Access", "{1696ABB5-5CD4-4A83-B06F-8C2117D97573}", "IAccess",
     "{9449CE39-8718-4955-9023-6691091AB738}"},
    {"QZGDO", "SQLServer", "{5A32D7C9-0B05-42E2-B391-F0021982AD37}", "ISQLServer",
     "{F1C97527-8E5D-4F77-AA60-81579DD7141D}"},
    {"QZGDO", "GeoPackage", "{7C197757-AA68-47E4-96EB-802109F3DACA}", "IGeoPackage",
     "{0D75CFDC-E146-4CA5-B279-5759E96E55FD}"},
    {"QZGDO", "OracleO", "{03E9CA2C-14D5-4A1C-8CB4-46269BA00A7F}", "IOracleO",
     "{30A3B7A0-E540-4DD3-B5EE-236F3EDBF031}"},
    {"QZGDO", "OracleMDSYS", "{560D2341-468C-40B3-B092-04B6FCC02823}", "IOracleMDSYS",
     "{4D3BF9A2-6F4C-42B5-95C8-0A6EAF007245}"},
    {"QZGDO", "OracleR", "{74283B7F-8B31-4B3D-B199-7513E0913BE0}", "IOracleR",
     "{74F26DCF-5F7A-4998-8C5C-2B951E1801F5}"},
    {"QZGDO", "GDatabaseQZ", "{1698B0B1-2870-41AF-B4D7-C87C79395A14}", "IGDatabaseQZ",
     "{5A60E72F-1E7B-4D17-9B5C-0A4DD233C661}"},
    {"QZGDO", "GTableDefsQZ", "{6D393BEE-0E12-454A-87FD-3ED5E658BEDB}", "IGTableDefsQZ",
     "{071D3FE4-E775-4FB2-B2B6-81CABD0B333F}", false},
    {"QZGDO", "GTableDefQZ", "{ECD18646-D662-4CC9-8A98-9504804C72C9}", "IGTableDefQZ",
     "{FF17C23E-15D2-474A-BC2D-863E151DBD18}", false},
    {"QZGDO", "GRecordSetsQZ", "{FD8ADA59-00A6-44BF-A2B9-14792509633C}", "IGRecordSetsQZ",
     "{AEDF94FD-7CFA-402D-A0CF-06E7FCE929F1}", false},
    {"QZGDO", "GRecordSetQZ", "{ADECDCA8-D7B4-492E-97CC-BFDFDFCB8A08}", "IGRecordSetQZ",
     "{24CC0A3B-C297-44BE-BA3C-355C01A98071}", false},
    {"QZGDO", "GIndexQZ", "{57CAAB61-7B28-4A9F-961D-A164BE1E5F8F}", "IGIndexQZ",
     "{B12A98CA-1173-47E7-85D0-B82B622D185D}", false},
    {"QZGDO", "GIndexesQZ", "{FA44A268-1BAF-4A86-A6C4-DCD898770463}", "IGIndexesQZ",
     "{11BC78E3-51B9-4619-AA1B-DD943B15AC61}", false},
    {"QZGDO", "GFieldQZ", "{767036F8-B062-4A17-9D0B-D2926397D694}", "IGFieldQZ",
     "{DBCAEEB0-AEED-4D6C-ADD3-2D381509A6DB}", false},
    {"QZGDO", "GFieldsQZ", "{70D405C9-969B-4C8B-9D85-061A62FF977B}", "IGFieldsQZ",
     "{A22783E3-941B-4B60-B116-874953A6285A}", false},
    {"QZGDO", "GErrorQZ", "{B050946A-87F2-434B-B34D-9014B067866A}", "IGErrorQZ",
     "{6EBAE3D3-6191-4F6B-A0C2-8B673899D93C}"},
    {"QZGDO", "GErrorsQZ", "{9CBA99E7-F9DD-41D1-940E-C35470970D90}", "IGErrorsQZ",
     "{E3F21CF2-5DB5-4E22-B5AF-0CEF79075D27}"},
    {"QZGDO", "ExtendedPropertySetQZ", "{7EBF7835-EA9B-47B5-A517-3B3CA986FEE7}", "IExtendedPropertySetQZ",
     "{09281B2F-2638-46D1-9CEC-B5B260911FA6}", false},
    {"QZGDO", "EnumQZ", "{F890DB6A-E62A-407B-A9F0-7267B1FFEB02}", "IEnumQZ",
     "{50583677-C560-4F6A-BC27-37B4A1019611}", false},
    {"QZGDO", "NotificationQZ", "{516717D9-AC5A-44A3-94DD-7A0BA186F59E}", "INotificationQZ",
     "{CBCB876D-0978-4E5C-B3EF-540EF59F451F}", false},
    {"QZGDO", "LiteralConversionQZ", "{75C2258E-10FC-4DD7-8C8D-DD9EBF39E83E}", "ILiteralConversionQZ",
     "{64684A05-46EF-4DEC-8B5D-538CC480B7EE}"},
    {"QZGDO", "NativeSpatialQueryQZ", "{53995967-E82F-4CDA-B177-4104D03F3C5B}", "INativeSpatialQueryQZ",
     "{6B5D4BFC-4A33-4DEE-B2CC-63F1961C08AB}", false},
    {"QZGDODialogs", "OracleConnectionProperties", "{21484628-6501-4C42-9980-842992C2DBAF}",
     "IOracleConnectionProperties", "{BB791C52-3302-4666-9EBD-67C52CF0BCEB}", true,
     "{2B0FE859-A306-4152-A949-D3899A25406B}"},
    {"QZGDODialogs", "SQLServerConProp", "{860C7BAB-2A2F-4483-871D-F797D7A3FC1A}", "ISQLServerConProp",
     "{DF5E8A83-EE6F-4E5D-9B07-12C80D98DA20}", true, "{2CA05F3E-0C58-4A84-B92D-E1DD08D30DE6}"},
    {"QZGDODialogs", "SQLServerQueryProp", "{1478B6B2-D2BE-4E55-AACC-F88DC68CA430}", "ISQLServerQueryProp",
     "{279726C3-2C82-4A88-BD67-C5C2D6A59935}", true, "{999E744A-AA7B-4573-838C-B32EA9D7704F}"},
    {"GMOrvada", "OVGM_ZeigeAttribute", "{F5946136-9591-46BF-A00C-E5C9163D6826}", "IOVGM_ZeigeAttribute",
     "{04873439-84E3-4DF7-88B3-4C2F588FF8BB}"},
    {"GMOrvada", "OVGM_UebertrageAuswahl", "{B971050F-E21D-4DFF-8A25-28B2B7E564CC}",
     "IOVGM_UebertrageAuswahl", "{B27A8E00-F699-43B7-B705-1C2B509C4BA9}"},
    {"GMOrvada", "OVGM_HoleAuswahl", "{17607C9B-CE80-4501-BA08-449D5EEE054F}", "IOVGM_HoleAuswahl",
     "{1C074705-816A-45E5-BA14-2962098954D1}"},
    {"GMOrvada", "OVGM_ViewVerwaltung", "{9693A961-E22C-4E32-A6EE-F7AC2BD8AE8C}", "IOVGM_ViewVerwaltung",
     "{8F3F1A75-61E3-4030-9D00-F8FBFD6547F4}"},
    {"GMOrvada", "OVGM_ObjektAnalyse", "{AF27A75E-CF1B-4F62-97F0-78A81C2B7A38}", "IOVGM_ObjektAnalyse",
     "{8D023BF4-2ACC-42DD-976E-D96A4A997438}"},
    {"GMOrvada", "OVGM_ZeigeDifferenz", "{C3E110ED-97CB-40B2-B789-9A039A85E321}", "IOVGM_ZeigeDifferenz",
     "{D1C60AF6-B68E-481C-B3A9-D4AF6DF60D30}"},
    {"GMOrvada", "OV_Zeitbezug", "{DDD9146F-48A1-42D3-BC7F-617A4A6498F1}", "IOV_Zeitbezug",
     "{F2B2D162-A4A2-4070-9993-49ED77CA1C9D}"},
    {"GMOrvada", "OV_StartEdit", "{03E18024-9BAC-44AE-88FD-CA26470F206E}", "IOV_StartEdit",
     "{266E2587-5945-4ED4-BA8E-D71E76E9A91A}"},
    {"GMOrvada", "OV_SaveEdits", "{4B308FC3-7A11-459A-AF79-CD7BEA94C0C0}", "IOV_SaveEdits",
     "{65002C30-8C55-4E81-8BB8-FB1AB82D5BC3}"},
    {"GMOrvada", "OV_StopEdit", "{E4F02EBC-CA4D-4593-B538-19E4BE37DA84}", "IOV_StopEdit",
     "{F7F803D8-6CCB-4A02-B648-C24A61552118}"},
    {"QZGMVevaDevev", "QZGMBuildLines", "{20F9359F-D01C-4F86-87CA-D4613CAF53F3}", "IQZGMBuildLines",
     "{AEDF24CE-193B-45AB-A8A3-11503DD40C6E}"},
    {"QZGMVevaDevev", "QZGMBuildIntersections", "{4A006B3D-90F0-4924-88A5-75197D46BFAB}",
     "IQZGMBuildIntersections", "{9D2E6596-1D03-4B55-81AC-C41D5048C3D4}"},
    {"QZGMVevaDevev", "QZGMCaptureDifferences", "{89446B64-801A-4982-84CD-E371B317D49C}",
     "IQZGMCaptureDifferences", "{D598F9EB-E5CC-410E-AC00-64DD2179FD46}"},
    {"QZGMVevaDevev", "QZGMReducePoints", "{175F7B5C-6B45-4AFA-BD9A-9F46AA13AB47}", "IQZGMReducePoints",
     "{5DF7DA27-6DF6-4894-99EF-A4FD037C23AE}"},
    {"QZVEROdove", "GMVEROdove", "{A0F31809-3602-4509-926A-2107693ED198}", "IGMVEROdove",
     "{AD534259-A458-43EB-89CE-542298819E44}"},
    {"QZInsertImageByCoord", "GMInsertImageByCo", "{B4FFAF33-DBD0-11D3-B601-000021636E8A}",
     "IGMInsertImageByCo", "{B4FFAF31-DBD0-11D3-B601-000021636E8A}"},
    {"QZExportShape", "GMExportShape", "{A2AF48F3-DBCE-11D3-B601-000021636E8A}", "IGMExportShape",
     "{A2AF48F1-DBCE-11D3-B601-000021636E8A}"},
};

// Linear search of kLibraries by name; the fallback string never equals a registry value, so a
// misspelt library in a row shows up as a failed comparison rather than a crash.
const char* LibidOf(const char* library) {
    for (const LibraryRow& r : kLibraries)
        if (std::string(r.name) == library) return r.libid;
    return "<unknown library>";
}

class ClassIdentity : public SevenRegisteredLibraries, public ::testing::WithParamInterface<ClassRow> {};

TEST_P(ClassIdentity, IsRegisteredDescribedAndAnswered) {
    const ClassRow& r = GetParam();
    // For the Access row this gives QZGDO.Access and the key
    // CLSID\{1696ABB5-5CD4-4A83-B06F-8C2117D97573}.
    const std::string progId = std::string(r.library) + "." + r.coclass;
    const std::string key = std::string("CLSID\\") + r.clsid;
    // Registration must work both ways: the class key points to the ProgID, and the ProgID key
    // points back to the CLSID.
    EXPECT_EQ(ClassesValue(key + "\\ProgID"), progId);
    EXPECT_EQ(ClassesValue(progId + "\\CLSID"), r.clsid);
    // Both the class and its default interface must be filed under the libid of the library the
    // row names.
    EXPECT_EQ(ClassesValue(key + "\\TypeLib"), LibidOf(r.library));
    EXPECT_EQ(ClassesValue(std::string("Interface\\") + r.iid), r.interfaceName);
    EXPECT_EQ(ClassesValue(std::string("Interface\\") + r.iid + "\\TypeLib"), LibidOf(r.library));

    // Loads by libid alone, without the version or locale the library rows use.
    ComPtr<ITypeLib> lib = LoadLibrary(LibidOf(r.library));
    ASSERT_TRUE(lib);
    ComPtr<ITypeInfo> coclass;
    ASSERT_EQ(lib->GetTypeInfoOfGuid(Guid(r.clsid), coclass.out()), S_OK);
    EXPECT_EQ(DocumentationOf(coclass.get()).first, r.coclass);
    // Finds the interface the coclass marks as default; its GUID and name must match the row,
    // tying the type library to the Interface entry checked in the registry above.
    ComPtr<ITypeInfo> byDefault = DefaultInterfaceOf(coclass.get());
    ASSERT_TRUE(byDefault);
    EXPECT_EQ(ole::GuidToString(AttrOf(byDefault.get()).guid), r.iid);
    EXPECT_EQ(DocumentationOf(byDefault.get()).first, r.interfaceName);

    ComPtr<IUnknown> object;
    // Asks only for IUnknown, so creation is tested apart from the default interface queried
    // afterwards.
    const HRESULT created =
        CoCreateInstance(Guid(r.clsid), nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, object.outVoid());
    // For rows with alone false the test passes when creation fails and stops there, leaving
    // QueryInterface unchecked.
    if (!r.alone) {
        // Such objects come from their owner; the script host test queries them there.
        EXPECT_TRUE(FAILED(created));
        return;
    }
    // A creatable class must answer exactly S_OK, not some other success code.
    ASSERT_EQ(created, S_OK);
    ComPtr<IUnknown> answered;
    // Queries the live object for the row's default interface by IID.
    EXPECT_EQ(object->QueryInterface(Guid(r.iid), answered.outVoid()), S_OK);
    if (r.events) {
        ComPtr<IConnectionPointContainer> container;
        // A class that declares events must be a connection-point container; if it is not, the
        // ASSERT ends the test before FindConnectionPoint.
        ASSERT_EQ(object->QueryInterface(IID_IConnectionPointContainer, container.outVoid()), S_OK);
        ComPtr<IConnectionPoint> point;
        EXPECT_EQ(container->FindConnectionPoint(Guid(r.events), point.out()), S_OK);
    }
}

// Names like QZGDO_Access or GMOrvada_OV_Zeitbezug; coclass names do not repeat within a library,
// so no two instances collide.
INSTANTIATE_TEST_SUITE_P(Classes, ClassIdentity, ::testing::ValuesIn(kClasses),
                         [](const ::testing::TestParamInfo<ClassRow>& p) {
                             return std::string(p.param.library) + "_" + p.param.coclass;
                         });

// ---- The host's, GDO's and the outside components' interfaces and classes the system uses.

// Objects to ask: the data server's over a GeoPackage, the host's application with it as a
// connection, and the host's and the outside application's classes.
class Objects {
public:
    // The three registration calls run before the application object is created, and the document
    // is opened at once so that Document() and Connection() find one.
    Objects() {
        host::InstallOutsideApplication({}, nullptr);
        host::RegisterAccessDataServer();
        host::WriteHostProgIds();
        app_ = ole::MakeComObject<host::TGMApplication>();
        app_->OpenDocument();
    }
    // Opens the GeoPackage on first use; every Path source starts its walk from this dispatch
    // pointer.
    IDispatch* Database() { return Gpkg().Database(); }
    // Hands the application out through its DGMApplication dispatch interface.
    IDispatch* Application() { return static_cast<gmapi::DGMApplication*>(app_.get()); }
    // Reads the application's Document property through IDispatch and takes the dispatch pointer
    // out of the returned variant.
    IDispatch* Document() { return ole::GetProperty(Application(), "Document").pdispVal; }
    // Adds a connection named parcels of type QZGDO.GeoPackage, located at the opened GeoPackage's
    // path, to the host document and returns it through its DGMConnection interface.
    ComPtr<IUnknown> Connection() {
        host::ConnectionSettings settings;
        settings.name = "parcels";
        settings.type = "QZGDO.GeoPackage";
        settings.location = Gpkg().Path();
        return ComPtr<IUnknown>(
            static_cast<gmapi::DGMConnection*>(app_->Document()->AddConnection(settings, 1).get()));
    }

private:
    // Lazy: the GeoPackage is opened at most once per Objects, and only for rows that need the
    // database or a connection; later calls reuse it.
    OpenGeoPackage& Gpkg() {
        if (!gpkg_) gpkg_ = std::make_unique<OpenGeoPackage>();
        return *gpkg_;
    }

    // Holds the host application for the life of the Objects; each interface test constructs its
    // own Objects.
    ComPtr<host::TGMApplication> app_;
    // Stays null until Gpkg() first runs.
    std::unique_ptr<OpenGeoPackage> gpkg_;
};

// Returns the object held by a dispatch or unknown variant and null otherwise; punkVal serves both
// types because the two pointers share the variant's union, and a null result then fails the
// test's ASSERT_TRUE.
ComPtr<IUnknown> ObjectIn(const Variant& v) {
    return (v.vt == VT_DISPATCH || v.vt == VT_UNKNOWN) ? ComPtr<IUnknown>(v.punkVal) : nullptr;
}

using Source = std::function<ComPtr<IUnknown>(Objects&)>;

// Builds a source that creates the object in process by CLSID; a failed creation is reported by
// EXPECT and yields a null pointer, on which the test then stops.
Source Class(const char* clsid) {
    return [clsid](Objects&) {
        ComPtr<IUnknown> object;
        EXPECT_EQ(
            CoCreateInstance(Guid(clsid), nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, object.outVoid()),
            S_OK)
            << clsid;
        return object;
    };
}
// Like Class, but resolves the object through a ProgID with ole::CreateObject, so the ProgID must
// be registered.
Source ProgId(const char* progId) {
    return [progId](Objects&) {
        ComPtr<IUnknown> object;
        EXPECT_EQ(ole::CreateObject(progId, object), S_OK) << progId;
        return object;
    };
}
// Walks from the database through a list of steps, each turning the current dispatch object into
// the next; e.g. {"GTableDefs", "[parcels]", "GIndexes", "[0]"} reads GTableDefs, then
// Item("parcels"), then GIndexes, then Item(0).
Source Path(std::vector<const char*> steps) {
    return [steps](Objects& o) {
        ComPtr<IDispatch> at(o.Database());
        for (const char* step : steps) {
            const std::string s = step;
            // Step forms: "[0]" and "[parcels]" read Item with an integer or a string index; an
            // "ext:" prefix calls GetExtension with the rest of the step, so
            // ext:NativeSpatialQuery passes NativeSpatialQuery; OpenRecordset is called with
            // parcels as its argument; any other step is read as a property.
            Variant next =
                s == "[0]"         ? ole::GetProperty(at.get(), "Item", {Variant::FromI4(0)})
                : s == "[parcels]" ? ole::GetProperty(at.get(), "Item", {Variant::FromString("parcels")})
                : s.rfind("ext:", 0) == 0
                    ? ole::CallMethod(at.get(), "GetExtension", {Variant::FromString(s.substr(4))})
                : s == "OpenRecordset" ? ole::CallMethod(at.get(), s, {Variant::FromString("parcels")})
                                       : ole::GetProperty(at.get(), s);
            // The next step works on the dispatch pointer taken out of this result.
            at = ComPtr<IDispatch>(next.pdispVal);
        }
        // After the last step the current object is handed back as IUnknown; with an empty list
        // this would be the database itself.
        return ComPtr<IUnknown>(at.get());
    };
}

struct InterfaceRow {
    const char* name; // as the system names it
    const char* iid;
    // The IID compiled into the C++ interface type; the test compares it with iid so that the
    // table and the declaration cannot drift apart.
    IID declared;
    // The C++ type's own kInterfaceName, shown only when that comparison fails.
    const char* declaredName;
    Source source; // null: no object hands it out to a client
};

void PrintTo(const InterfaceRow& r, std::ostream* os) {
    *os << r.name;
}

// Fills declared and declaredName from the interface type I, so each row spells out only the
// system's name, the IID string and the source.
template <class I> InterfaceRow Row(const char* name, const char* iid, Source source) {
    return {name, iid, ole::IidOf<I>(), I::kInterfaceName, std::move(source)};
}

// Built at run time because the sources are lambdas; GMProperty, Notification and
// IGMApplicationEvents have null sources and are checked only against their declarations.
std::vector<InterfaceRow> InterfaceRows() {
    using namespace gdo;
    using namespace gmapi;
    // ExtendedPropertySet and IGMProperties share one path, so the same extension object must
    // answer both IIDs.
    return {
        // GDO, as the data server hands it out.
        Row<GDatabase>("GDatabase", "{6946F650-78F6-11CF-83FC-080036830302}", ProgId("Access.GDatabase")),
        Row<GRecordset>("GRecordset", "{BCBD18C0-72D2-11CF-8357-08003601E5F9}", Path({"OpenRecordset"})),
        Row<GField>("GField", "{A1596D10-7602-11CF-8357-08003601E5F9}",
                    Path({"OpenRecordset", "GFields", "[0]"})),
        Row<GFields>("GFields", "{034D65A0-76B4-11CF-8357-08003601E5F9}", Path({"OpenRecordset", "GFields"})),
        Row<GTableDef>("GTableDef", "{9C76DF90-76A1-11CF-8357-08003601E5F9}",
                       Path({"GTableDefs", "[parcels]"})),
        Row<GIndexes>("GIndexes", "{12C00EE0-76B4-11CF-8357-08003601E5F9}",
                      Path({"GTableDefs", "[parcels]", "GIndexes"})),
        Row<GIndex>("GIndex", "{2FA9E2D0-76A7-11CF-8357-08003601E5F9}",
                    Path({"GTableDefs", "[parcels]", "GIndexes", "[0]"})),
        Row<GErrors>("GErrors", "{82F5A9E0-7127-11CF-8357-08003601E5F9}", Path({"GErrors"})),
        Row<ExtendedPropertySet>("ExtendedPropertySet", "{F6CDD900-2AD4-11D0-8C0C-00409541F7A2}",
                                 Path({"ext:ExtendedPropertySet"})),
        Row<IGMProperties>("IGMProperties", "{1FB5933B-0D14-405D-8DAD-67EE2CCA71A9}",
                           Path({"ext:ExtendedPropertySet"})),
        Row<GMProperty>("GMProperty", "{C8ADCFB6-159B-4D0E-9074-4BD517603432}", nullptr),
        Row<NativeSpatialQuery>("NativeSpatialQuery", "{657E65D1-80BB-11D2-BF81-006097C05C14}",
                                Path({"ext:NativeSpatialQuery"})),
        Row<Notification>("Notification", "{D5A4B050-D05E-11CF-B328-08003601C5B4}", nullptr),
        Row<LiteralConversion>("LiteralConversion", "{7A6F7A04-C71A-4EA1-A81A-DD377F71EFEA}",
                               ProgId("QZGDO.LiteralConversionQZ")),
        // The host.
        Row<DGMApplication>("DGMApplication", "{D8172C2C-6296-11D1-BC6B-080036D10B03}",
                            [](Objects& o) { return ComPtr<IUnknown>(o.Application()); }),
        Row<DGMDocument>("DGMDocument", "{D8172C28-6296-11D1-BC6B-080036D10B03}",
                         [](Objects& o) { return ComPtr<IUnknown>(o.Document()); }),
        Row<DGMCoordSystemsMgr>(
            "CoordSystemsMgr", "{E65C8F51-93C7-4843-BE2A-E9DF7DCF552C}",
            [](Objects& o) { return ObjectIn(ole::GetProperty(o.Document(), "CoordSystemsMgr")); }),
        Row<DGMQueryFolders>(
            "QueryFolders", "{7BD2C6F2-4324-11D0-AB67-08003601B92F}",
            [](Objects& o) { return ObjectIn(ole::GetProperty(o.Document(), "QueryFolders")); }),
        Row<DGMConnection>("DGMConnection", "{AEAC3EB0-DACB-11CF-A1A2-08003601D502}",
                           [](Objects& o) { return o.Connection(); }),
        Row<IGMApplicationEvents>("IGMApplicationEvents", "{47D64BBF-A399-414C-9F1C-6AF5803F29D4}", nullptr),
        Row<ICoordSystem>("ICoordSystem", "{5148AFB9-F910-48E3-A142-5C259290FDE2}",
                          [](Objects&) {
                              // ICoordSystem is created from the CLSID_CoCoordSystem constant
                              // rather than a string, and, like Class, it reports failure by
                              // EXPECT and returns null.
                              ComPtr<IUnknown> object;
                              EXPECT_EQ(CoCreateInstance(CLSID_CoCoordSystem, nullptr, CLSCTX_INPROC_SERVER,
                                                         IID_IUnknown, object.outVoid()),
                                        S_OK);
                              return object;
                          }),
        Row<CSSTransformPipe>("CSSTransformPipe", "{939DA201-0C08-11D0-A1B2-08003601D502}",
                              ProgId("GeoMedia.CSSTransformPipe")),
        Row<SpatialQueryConnectionPipe>("SpatialQueryConnectionPipe",
                                        "{9FEEBE01-8BCE-11D2-BFAC-006008A495B4}",
                                        Class("{9FEEBE00-8BCE-11D2-BFAC-006008A495B4}")),
        Row<SortPipe>("SortPipe", "{AB2F23F0-1C68-11D0-AB33-08003601B92F}", ProgId("GeoMedia.SortPipe")),
        Row<SortKey>("SortKey", "{AB2F23F3-1C68-11D0-AB33-08003601B92F}", ProgId("GeoMedia.SortKey")),
        Row<SortKeys>("SortKeys", "{781ADEE0-1D38-11D0-AB35-08003601B92F}", ProgId("GeoMedia.SortKeys")),
        Row<DGMRasterPropertiesService>("RasterPropertiesService", "{4EE1A2D2-D416-11CF-8144-0800367D0902}",
                                        ProgId("GeoMedia.RasterPropertiesService")),
        Row<DGMRasterGeometry>("RasterGeometry", "{C6539481-DA9A-11CF-825A-080036FE2802}",
                               ProgId("GeoMedia.RasterGeometry")),
        Row<DGMMatrix>("Matrix", "{CE361C92-B00C-11CF-ABEF-08003601B769}", ProgId("GeoMedia.Matrix")),
        Row<_DGMPoint>("_DGMPoint", "{CE361C90-B00C-11CF-ABEF-08003601B769}", ProgId("GeoMedia.Point")),
        Row<_DGMVector>("_DGMVector", "{CE361C91-B00C-11CF-ABEF-08003601B769}", ProgId("GeoMedia.Vector")),
        Row<DGMAreaStyle>("AreaStyle", "{A374538C-E404-11CF-99AF-08003601E42C}",
                          ProgId("Geomedia.AreaStyle")),
        Row<DGMAnyStyle>("AnyStyle", "{3FD99C41-1D62-11D0-99B7-08003601E42C}", ProgId("Geomedia.AnyStyle")),
        Row<DGMPointGeometry>("PointGeometry", "{EE622580-8CCE-11CF-ABDE-08003601B769}",
                              ProgId("GeoMedia.PointGeometry")),
        Row<DGMLineGeometry>("LineGeometry", "{EE622581-8CCE-11CF-ABDE-08003601B769}",
                             ProgId("GeoMedia.LineGeometry")),
        Row<DGMPolylineGeometry>("PolylineGeometry", "{EE622582-8CCE-11CF-ABDE-08003601B769}",
                                 ProgId("GeoMedia.PolylineGeometry")),
        Row<DGMPolygonGeometry>("PolygonGeometry", "{EE622583-8CCE-11CF-ABDE-08003601B769}",
                                ProgId("GeoMedia.PolygonGeometry")),
        Row<DGMBoundaryGeometry>("BoundaryGeometry", "{EE622585-8CCE-11CF-ABDE-08003601B769}",
                                 ProgId("GeoMedia.BoundaryGeometry")),
        Row<DGMGeometryCollection>("GeometryCollection", "{EE622586-8CCE-11CF-ABDE-08003601B769}",
                                   ProgId("GeoMedia.GeometryCollection")),
        Row<DGMRectangleGeometry>("RectangleGeometry", "{EE622587-8CCE-11CF-ABDE-08003601B769}",
                                  ProgId("GeoMedia.RectangleGeometry")),
        Row<DGMOrientedPointGeometry>("OrientedPointGeometry", "{EE622588-8CCE-11CF-ABDE-08003601B769}",
                                      ProgId("GeoMedia.OrientedPointGeometry")),
        Row<DGMTextPointGeometry>("TextPointGeometry", "{EE622589-8CCE-11CF-ABDE-08003601B769}",
                                  ProgId("GeoMedia.TextPointGeometry")),
        Row<DGMArcGeometry>("ArcGeometry", "{EE62258A-8CCE-11CF-ABDE-08003601B769}",
                            ProgId("GeoMedia.ArcGeometry")),
        Row<DGMCompositePolylineGeometry>("CompositePolylineGeometry",
                                          "{EE62258B-8CCE-11CF-ABDE-08003601B769}",
                                          ProgId("GeoMedia.CompositePolylineGeometry")),
        Row<DGMCompositePolygonGeometry>("CompositePolygonGeometry", "{EE62258C-8CCE-11CF-ABDE-08003601B769}",
                                         ProgId("GeoMedia.CompositePolygonGeometry")),
        // The outside components, created by their class ids.
        Row<orvadaapi::IOV_ZeigeAttribute>("IOV_ZeigeAttribute", "{DEE049C6-103F-11D3-9246-08001704E9DB}",
                                           Class("{DEE049C8-103F-11D3-9246-08001704E9DB}")),
        Row<orvadaapi::IOV_UebertrageAuswahl>("IOV_UebertrageAuswahl",
                                              "{DEE049CA-103F-11D3-9246-08001704E9DB}",
                                              Class("{DEE049CC-103F-11D3-9246-08001704E9DB}")),
        Row<orvadaapi::IOV_ViewVerwaltung>("IOV_ViewVerwaltung", "{DEE049C2-103F-11D3-9246-08001704E9DB}",
                                           Class("{DEE049C4-103F-11D3-9246-08001704E9DB}")),
        Row<orvadaapi::IOV_Zeitbezug>("IOV_Zeitbezug", "{5979C361-071D-11D5-8C6A-0080C8BCF045}",
                                      Class("{5979C363-071D-11D5-8C6A-0080C8BCF045}")),
        Row<orvadaapi::IOV_HoleAuswahl>("IOV_HoleAuswahl", "{E400B2F0-150A-11D3-925A-08001704E9DB}",
                                        Class("{E400B2F2-150A-11D3-925A-08001704E9DB}")),
        Row<orvadaapi::IOV_ObjektAnalyse>("IOV_ObjektAnalyse", "{9B12F5F5-307C-11D3-92BA-08001704E9DB}",
                                          Class("{9B12F5F7-307C-11D3-92BA-08001704E9DB}")),
        Row<orvadaapi::ICallback>("ICallback", "{ACD38A1F-3DC2-4CD4-97D4-5D8861AB52F3}",
                                  Class("{5155CB31-AC48-4B0B-873A-922E5C8B73D2}")),
        Row<qtapi::_cQT>("_cQT", "{1B53C7EB-7A37-4887-8DD3-FA235A3AA2D2}",
                         Class("{AADD7B0D-F7C5-4CFE-9DC1-1E71FD3A6EB1}")),
    };
}

// Runs with the libraries registered by the SevenRegisteredLibraries fixture, as the other
// identity suites do.
class InterfaceIdentity : public SevenRegisteredLibraries,
                          public ::testing::WithParamInterface<InterfaceRow> {};

TEST_P(InterfaceIdentity, IsDeclaredAndAnsweredUnderItsIid) {
    const InterfaceRow& r = GetParam();
    // Runs for every row, including those that no object hands out.
    EXPECT_EQ(ole::GuidToString(r.declared), r.iid) << r.declaredName;
    if (!r.source) return;
    // Only rows with a source get this far, so rows without one never open a GeoPackage or create
    // the host application.
    Objects objects;
    ComPtr<IUnknown> object = r.source(objects);
    // A null object here means the source's own EXPECT has already reported why.
    ASSERT_TRUE(object);
    ComPtr<IUnknown> answered;
    EXPECT_EQ(object->QueryInterface(Guid(r.iid), answered.outVoid()), S_OK);
}

// Test names are the rows' interface names, which do not repeat in the table.
INSTANTIATE_TEST_SUITE_P(Interfaces, InterfaceIdentity, ::testing::ValuesIn(InterfaceRows()),
                         [](const ::testing::TestParamInfo<InterfaceRow>& p) {
                             return std::string(p.param.name);
                         });

// The application answers its event interface with a connection point.
TEST_F(SevenRegisteredLibraries, TheApplicationSourcesItsEventInterface) {
    // Checks from the application's side the IID that the interface table lists for
    // IGMApplicationEvents, which has no source there.
    Objects objects;
    ComPtr<IConnectionPointContainer> container;
    ASSERT_EQ(objects.Application()->QueryInterface(IID_IConnectionPointContainer, container.outVoid()),
              S_OK);
    ComPtr<IConnectionPoint> point;
    EXPECT_EQ(container->FindConnectionPoint(Guid("{47D64BBF-A399-414C-9F1C-6AF5803F29D4}"), point.out()),
              S_OK);
}

// ---- The geometry types of GeoMedia's geometry blob.

struct GeometryTypeRow {
    const char* name;
    const char* guid;
    // The constant declared in the geometry blob header; its string form must equal guid.
    GUID declared;
};

void PrintTo(const GeometryTypeRow& r, std::ostream* os) {
    *os << r.name;
}

// The blob's type GUIDs, separate from the geometry interfaces' IIDs listed among the interface
// rows above.
const GeometryTypeRow kGeometryTypes[] = {
    {"PointGeometry", "{0FD2FFC0-8CBC-11CF-ABDE-08003601B769}", PointGeometryGuid},
    {"LineGeometry", "{0FD2FFC1-8CBC-11CF-ABDE-08003601B769}", LineGeometryGuid},
    {"PolylineGeometry", "{0FD2FFC2-8CBC-11CF-ABDE-08003601B769}", PolylineGeometryGuid},
    {"PolygonGeometry", "{0FD2FFC3-8CBC-11CF-ABDE-08003601B769}", PolygonGeometryGuid},
    {"BoundaryGeometry", "{0FD2FFC5-8CBC-11CF-ABDE-08003601B769}", BoundaryGeometryGuid},
    {"GeometryCollection", "{0FD2FFC6-8CBC-11CF-ABDE-08003601B769}", GeometryCollectionGuid},
    {"RectangleGeometry", "{0FD2FFC7-8CBC-11CF-ABDE-08003601B769}", RectangleGeometryGuid},
    {"OrientedPointGeometry", "{0FD2FFC8-8CBC-11CF-ABDE-08003601B769}", OrientedPointGeometryGuid},
    {"TextPointGeometry", "{0FD2FFC9-8CBC-11CF-ABDE-08003601B769}", TextPointGeometryGuid},
    {"ArcGeometry", "{0FD2FFCA-8CBC-11CF-ABDE-08003601B769}", ArcGeometryGuid},
    {"CompositePolylineGeometry", "{0FD2FFCB-8CBC-11CF-ABDE-08003601B769}", CompositePolylineGeometryGuid},
    {"CompositePolygonGeometry", "{0FD2FFCC-8CBC-11CF-ABDE-08003601B769}", CompositePolygonGeometryGuid},
    {"RasterGeometry", "{C653947E-DA9A-11CF-825A-080036FE2802}", RasterGeometryGuid},
};

// Plain TestWithParam with no registry fixture, since only compiled constants are compared.
class GeometryTypeIdentity : public ::testing::TestWithParam<GeometryTypeRow> {};

TEST_P(GeometryTypeIdentity, IsTheBlobsTypeGuid) {
    // GuidToString must produce the same uppercase, brace-enclosed form the table uses for the
    // comparison to hold.
    EXPECT_EQ(ole::GuidToString(GetParam().declared), GetParam().guid);
}

// Each instance is named after its geometry type, e.g.
// GeometryTypes/GeometryTypeIdentity.IsTheBlobsTypeGuid/ArcGeometry.
INSTANTIATE_TEST_SUITE_P(GeometryTypes, GeometryTypeIdentity, ::testing::ValuesIn(kGeometryTypes),
                         [](const ::testing::TestParamInfo<GeometryTypeRow>& p) {
                             return std::string(p.param.name);
                         });

} // namespace
} // namespace qz::e2e
