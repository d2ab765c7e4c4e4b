/*
 * Builds the error text for a component that could not be created: its name in quotes and the
 * HRESULT as eight uppercase hex digits.
 */
#include "commands/orvada/OrvadaKomponente.h"

#include <cstdio>

namespace qz {

std::string OrvadaKomponenteFehlt(const std::string& name, HRESULT hr) {
    char code[16];
    std::snprintf(code, sizeof code, "%08X", static_cast<unsigned>(hr));
    return "Die Orvada-Komponente \"" + name + "\" ist nicht installiert (Fehler 0x" + code + ")!";
}

} // namespace qz
