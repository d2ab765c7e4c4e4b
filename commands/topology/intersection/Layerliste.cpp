/*
 * Keeps the intersection form's layer list. Each dialog result is checked against the other
 * entries' Connection.FeatureClass text and then copied into an entry, with the prefix cut to
 * cMaxPraefix characters and the field list rebuilt from bare names. LiesLayer turns an entry back
 * into dialog values for editing.
 */
#include "commands/topology/intersection/Layerliste.h"

#include "platform/rtl/AnsiStrings.h"
#include "platform/rtl/CodePage.h"

namespace qz {

namespace {

std::string Schluessel(const TLayerEingabe& e) {
    return e.Connection + "." + e.FeatureClass;
}

// Counts characters, not bytes: each step advances pos by the byte length of the UTF-8 sequence
// decoded there. For example, "Größe1" is 8 bytes and 6 characters; after 5 steps pos is 7, so the
// result is "Größe".
std::string KuerzePraefix(std::string_view Praefix) {
    std::size_t pos = 0;
    for (std::size_t n = 0; n < cMaxPraefix && pos < Praefix.size(); ++n)
        pos += rtl::DecodeUtf8(Praefix, pos).length;
    return std::string(Praefix.substr(0, pos));
}

// The entry's fields are made anew with only their names set, and Struktur is reset. Anything an
// earlier load filled into an edited entry is therefore dropped.
void Uebernimm(TAusgangsLayer& Layer, const TLayerEingabe& e) {
    Layer.Connection = e.Connection;
    Layer.FeatureClass = e.FeatureClass;
    Layer.Praefix = KuerzePraefix(e.Praefix);
    Layer.Toleranz = e.Toleranz;
    Layer.Bereinigen = e.Bereinigen;
    Layer.Felder.clear();
    for (const std::string& name : e.FieldList) {
        TAusgangsFeld f;
        f.Name = name;
        Layer.Felder.push_back(std::move(f));
    }
    Layer.Struktur = {};
}

} // namespace

TLayerEingabe LiesLayer(const TAusgangsLayer& Layer) {
    TLayerEingabe e{Layer.Connection, Layer.FeatureClass, Layer.Praefix,
                    Layer.Toleranz,   Layer.Bereinigen,   {}};
    for (const TAusgangsFeld& f : Layer.Felder) e.FieldList.push_back(f.Name);
    return e;
}

TListenErgebnis FuegeLayerHinzu(TLayerliste& Liste, const TLayerEingabe& Eingabe) {
    const std::string key = Schluessel(Eingabe);
    // The duplicate test runs before the size test, so an entry that is already listed reports
    // SchonVorhanden even when the list is full.
    for (const TAusgangsLayer& l : Liste)
        if (l.Schluessel() == key) return TListenErgebnis::SchonVorhanden;
    if (Liste.size() >= std::size_t(cMaxAusgangsLayer)) return TListenErgebnis::ZuViele;
    Uebernimm(Liste.emplace_back(), Eingabe);
    return TListenErgebnis::Uebernommen;
}

TListenErgebnis BearbeiteLayer(TLayerliste& Liste, std::size_t Position, const TLayerEingabe& Eingabe) {
    // A position past the end reports SchonVorhanden, the same result as a clash with another
    // entry.
    if (Position >= Liste.size()) return TListenErgebnis::SchonVorhanden;
    const std::string key = Schluessel(Eingabe);
    // Position itself is skipped, so an entry may be saved again under its own unchanged text.
    for (std::size_t i = 0; i < Liste.size(); ++i)
        if (i != Position && Liste[i].Schluessel() == key) return TListenErgebnis::SchonVorhanden;
    Uebernimm(Liste[Position], Eingabe);
    return TListenErgebnis::Uebernommen;
}

void LoescheLayer(TLayerliste& Liste, std::size_t Position) {
    if (Position < Liste.size()) Liste.erase(Liste.begin() + std::ptrdiff_t(Position));
}

bool IstTabelleVorhanden(const std::vector<std::string>& Tabellen, std::string_view Name) {
    for (const std::string& t : Tabellen)
        if (rtl::AnsiSameText(t, Name)) return true;
    return false;
}

} // namespace qz
