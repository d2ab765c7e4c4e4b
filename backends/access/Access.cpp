/*
 * Opens an Access warehouse through the Jet OLE DB provider on top of the ADO database base.
 * JetConnectString turns the file name into one connection string. OpenDatabase sets the fixed
 * Admin login and the read-only flag, opens the shared connection and reads the metadata.
 * InitModificationLog stamps later log entries with the Access session number.
 */
#include "backends/access/Access.h"

#include "platform/ado/Connection.h"
#include "platform/ole/values/Bstr.h"
#include "platform/rtl/AnsiStrings.h"

#include <string_view>

namespace qz {

namespace {

bool VariantGiven(const VARIANT& v) {
    return v.vt != VT_EMPTY && v.vt != VT_NULL && v.vt != VT_ERROR;
}

const VARIANT& Deref(const VARIANT& v) {
    return v.vt == (VT_BYREF | VT_VARIANT) && v.pvarVal ? *v.pvarVal : v;
}

} // namespace

std::string JetConnectString(const std::string& DataSource) {
    std::string path = DataSource;
    // Only the first five characters are compared, ignoring case: "file:data.mdb" becomes
    // "./file:data.mdb".
    if (rtl::AnsiUpperCase(path.substr(0, 5)) == "FILE:") path = "./" + path;
    std::string quoted = "\"";
    // Each quote in the path is doubled inside the surrounding quotes: a"b.mdb becomes "a""b.mdb".
    for (char c : path) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return "Provider=Microsoft.Jet.OLEDB.4.0; Persist Security Info=False; Data Source=" + quoted;
}

TAccess::TAccess() {
    FConADO->SetCursorLocation(ado::adUseServer);
    FName = "QZGDO.Access";
    FTypeName = "QZGDO.Access";
}

void TAccess::OpenDatabase(const std::string& Name, const VARIANT&, const VARIANT& ReadOnly, const VARIANT&,
                           const VARIANT& Connect) {
    FName = Name;
    const VARIANT& connect = Deref(Connect);
    if (connect.vt == VT_BSTR) FConnect = ole::Utf8FromBstr(connect.bstrVal);
    FConnStr = JetConnectString(Name);
    FUser = "Admin";
    FPassword.clear();
    FSchema = FUser;
    FDefaultSchema = FUser;
    const VARIANT& readOnly = Deref(ReadOnly);
    // Without a ReadOnly argument FReadOnly keeps its earlier value; FUpdateable follows it either
    // way.
    if (VariantGiven(readOnly)) {
        ole::Variant flag;
        ole::OleCheck(::VariantChangeType(&flag, &readOnly, 0, VT_BOOL));
        FReadOnly = flag.boolVal != VARIANT_FALSE;
    }
    FUpdateable = !FReadOnly;
    try {
        FConADO->Open(FConnStr, FUser, FPassword, 0);
        InitAfterConnect();
    } catch (const std::exception& e) {
        // A half-opened warehouse is not left connected.
        const std::string message = e.what();
        // A failure while closing is swallowed, so the open failure, captured first, is the one
        // reported.
        try {
            if (FConADO->State() == ado::adStateOpen) FConADO->Close();
        } catch (...) {
        }
        RaiseError(-1, message, ClassName(), false);
    }
}

void TAccess::InitModificationLog() {
    FSessionID = kAccessSessionID;
    TGDatabaseADO::InitModificationLog();
}

} // namespace qz
