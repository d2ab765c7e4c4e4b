/*
 * VergibZielnamen walks the layers and their fields in order and keeps a set of every upper-cased
 * name taken, seeded with the reserved names. A candidate is accepted only when its plain form is
 * free and, for an area layer, its L_ and R_ forms are free as well; then all of those forms are
 * marked taken. The comparison is case-blind, but ZielName keeps the case of the candidate.
 */
#include "commands/topology/intersection/VergibZielnamen.h"

#include "platform/rtl/AnsiStrings.h"
#include "platform/rtl/CodePage.h"

#include <array>
#include <unordered_set>
#include <vector>

namespace qz {

namespace {

constexpr std::array<std::string_view, 10> cReserviert = {
    "ID",         "GEOMETRY", "GDO_GID", "AREA",  "PERIMETER", "AREA_PERIMETER_RATIO",
    "ERROR_CODE", "L_ID",     "R_ID",    "LENGTH"};

// The names a candidate takes in the two classes, upper-cased for comparison.
std::vector<std::string> Formen(const std::string& Kandidat, bool Flaechenlayer) {
    std::vector<std::string> r{rtl::AnsiUpperCase(Kandidat)};
    if (Flaechenlayer) {
        r.push_back("L_" + r.front());
        r.push_back("R_" + r.front());
    }
    return r;
}

} // namespace

std::string PunkteErsetzen(std::string_view Text) {
    std::string r(Text);
    for (char& c : r)
        if (c == '.') c = '_';
    return r;
}

std::string KuerzeZielName(std::string_view Name) {
    std::size_t pos = 0;
    // The limit counts characters, not bytes: each step advances by the length of one decoded
    // UTF-8 sequence, so the cut falls between sequences.
    for (std::size_t n = 0; n < cMaxZielName && pos < Name.size(); ++n)
        pos += rtl::DecodeUtf8(Name, pos).length;
    return std::string(Name.substr(0, pos));
}

bool IstReservierterName(std::string_view Name) {
    const std::string gross = rtl::AnsiUpperCase(Name);
    for (const std::string_view r : cReserviert)
        if (gross == r) return true;
    return false;
}

void VergibZielnamen(TLayerliste& Layerliste) {
    std::unordered_set<std::string> belegt;
    for (const std::string_view r : cReserviert) belegt.emplace(r);
    const auto frei = [&](const std::vector<std::string>& formen) {
        for (const std::string& f : formen)
            if (belegt.contains(f)) return false;
        return true;
    };
    for (std::size_t i = 0; i < Layerliste.size(); ++i) {
        TAusgangsLayer& layer = Layerliste[i];
        // Letters repeat after 26 layers, so layer 27 gets "A" again. A clash then moves on to the
        // running numbers.
        const char buchstabe = char('A' + int(i % 26));
        for (TAusgangsFeld& feld : layer.Felder) {
            const std::string name = PunkteErsetzen(feld.Name);
            std::string kandidat = KuerzeZielName(layer.Praefix + name);
            // For layer 2, the first fallback is "B_NAME" and the next is "B1_NAME". The loop ends
            // at the first candidate whose forms are all free.
            for (int k = 0; !frei(Formen(kandidat, layer.IstFlaeche())); ++k)
                kandidat =
                    KuerzeZielName(std::string(1, buchstabe) + (k > 0 ? std::to_string(k) : "") + "_" + name);
            for (std::string& f : Formen(kandidat, layer.IstFlaeche())) belegt.insert(std::move(f));
            feld.ZielName = std::move(kandidat);
        }
    }
}

} // namespace qz
