/*
 * Builds and raises the error for a component that cannot be created, keeping "not installed"
 * apart from every other failure.
 */
#include "commands/orvada/outside/OrvadaKomponente.h"

#include "platform/ole/objects/ErrorInfo.h"

#include <cstdio>

namespace qz {

std::string OrvadaKomponenteFehlt(const std::string& name, HRESULT hr) {
    char code[16];
    // %08X writes the code as eight upper-case hex digits, so REGDB_E_CLASSNOTREG appears as
    // 0x80040154.
    std::snprintf(code, sizeof code, "%08X", static_cast<unsigned>(hr));
    return "Die Orvada-Komponente \"" + name + "\" ist nicht installiert (Fehler 0x" + code + ")!";
}

void CheckOrvadaKomponente(HRESULT hr, bool created, const std::string& name) {
    if (hr == REGDB_E_CLASSNOTREG || hr == CO_E_DLLNOTFOUND)
        throw EOleException(OrvadaKomponenteFehlt(name, hr), hr);
    ole::OleCheck(hr);
    if (!created) ole::OleCheck(E_NOINTERFACE);
}

} // namespace qz
