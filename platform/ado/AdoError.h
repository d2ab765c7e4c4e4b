#pragma once
// ADO's failures: an exception carrying ADO's error number, and the provider error
// records a connection keeps in its Errors collection.
#include "platform/ole/types/OleTypes.h"
#include "platform/rtl/Exception.h"

#include <string>
#include <string_view>

namespace qz::ado {

// The error numbers ADO raises itself (ErrorValueEnum as HRESULTs); provider failures use E_FAIL.
namespace errc {
constexpr HRESULT InvalidArgument = MakeHResult(0x800A0BB9);  // 3001
constexpr HRESULT NoCurrentRecord = MakeHResult(0x800A0BCD);  // 3021: BOF or EOF, or the row was deleted
constexpr HRESULT IllegalOperation = MakeHResult(0x800A0C93); // 3219
constexpr HRESULT FeatureNotAvailable =
    MakeHResult(0x800A0CB3);                                // 3251: cursor or lock type does not allow it
constexpr HRESULT ItemNotFound = MakeHResult(0x800A0CC1);   // 3265
constexpr HRESULT DataConversion = MakeHResult(0x800A0D5D); // 3421: a value that does not fit the field
constexpr HRESULT ObjectClosed = MakeHResult(0x800A0E78);   // 3704
constexpr HRESULT ObjectOpen = MakeHResult(0x800A0E79);     // 3705
constexpr HRESULT Provider = E_FAIL;
constexpr HRESULT BadInitString =
    MakeHResult(0x80040E73); // DB_E_BADINITSTRING: a malformed connection string
} // namespace errc

// One entry of Connection.Errors.
struct AdoErrorRecord {
    HRESULT Number = 0;
    std::string Description;
    std::string Source;
    std::string HelpFile; // always empty: SQLite has no help files
    int32_t HelpContext = 0;
    int32_t NativeError = 0; // SQLite's extended result code
};

class EAdoError : public qz::EOleException {
public:
    EAdoError(const std::string& message, HRESULT number) : EOleException(message, number, SourceName) {}
    static constexpr const char* SourceName = "QZ ADO over SQLite";
};

[[noreturn]] void RaiseAdo(HRESULT number, const std::string& message);
// A collection (fields, parameters) has no item of that name or number.
[[noreturn]] void RaiseNotFound(std::string_view what);

} // namespace qz::ado
