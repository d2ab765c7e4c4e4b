/*
 * The non-template half of TLayerListe: button captions and states, the list's display text, and
 * lookup and replacement by list position.
 */
#include "commands/topology/buildlines/LayerListe.h"

#include "commands/topology/buildlines/BuildLinesRun.h"

namespace qz {

void TLayerListeBasis::AuswahlFolgen() {
    const bool selected = FListe.ItemIndex() >= 0;
    FLoeschen.SetEnabled(selected);
    FBearbeiten.SetEnabled(selected);
}

void TLayerListeBasis::BeschrifteKnoepfe(vcl::TButton& Neu) {
    FLoeschen.Caption = "Löschen...";
    FBearbeiten.Caption = "Bearbeiten...";
    Neu.Caption = "Hinzufügen...";
    FLoeschen.SetEnabled(false);
    FBearbeiten.SetEnabled(false);
}

std::string TLayerListeBasis::Text(const std::string& Connection, const std::string& FeatureClass) {
    return LayerText(Connection, FeatureClass);
}

// A linear scan with exact text comparison; it returns -1 when the text is absent, which Neu and
// Bearbeiten take to mean no duplicate.
int TLayerListeBasis::IndexOfText(const std::string& text) const {
    for (std::size_t i = 0; i < FListe.Items.Count(); ++i)
        if (FListe.Items[i] == text) return int(i);
    return -1;
}

// Clearing the selection makes AuswahlFolgen switch delete and edit off after each change.
void TLayerListeBasis::NachAenderung() {
    FListe.SetItemIndex(-1);
    AuswahlFolgen();
}

void TLayerListeBasis::LeereListe() {
    FListe.Items.Clear();
    FLoeschen.SetEnabled(false);
    FBearbeiten.SetEnabled(false);
}

// Deleting and inserting at the same index keeps each item at the position of its entry in the
// entries vector.
void TLayerListeBasis::Ersetze(std::size_t index, const std::string& text) {
    FListe.Items.Delete(index);
    FListe.Items.Insert(index, text);
}

} // namespace qz
