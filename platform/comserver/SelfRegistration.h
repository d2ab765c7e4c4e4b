#pragma once
// Writes and removes what a library's standard COM self-registration holds in
// HKEY_CLASSES_ROOT:
//   CLSID\{clsid}                    = coclass help string
//     InprocServer32                 = library path; ThreadingModel where the class has one
//     ProgID                         = ProgID
//     TypeLib                        = {libid}
//     Version                        = "major.minor" of the type library
//     Control, MiscStatus\1, ToolboxBitmap32   for ActiveX controls
//   <ProgID>                         = coclass help string
//     CLSID                          = {clsid}
//   TypeLib\{libid}\major.minor      = type library help string (the version in hex)
//     <locale in hex>\win32          = library path
//     FLAGS                          = "0"
//     HELPDIR                        = the library's folder
//   Interface\{iid}                  = interface name, for each interface the library declares
//     ProxyStubClsid, ProxyStubClsid32 = OLE Automation's marshaller {00020424-...}
//     TypeLib                        = {libid}, value Version = "major.minor"
#include "platform/comserver/ComModule.h"

namespace qz::comserver {

// S_OK, SELFREG_E_TYPELIB or SELFREG_E_CLASS; a failure also sets error info naming what failed.
HRESULT RegisterServer(const ComModule& module);
// Removes the keys above; keys already missing are no failure, and an interface key that
// names another type library stays.
HRESULT UnregisterServer(const ComModule& module);

} // namespace qz::comserver
