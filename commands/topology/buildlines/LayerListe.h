#pragma once
// TLayerListe: the input-layer list of the build-lines and reduce-points forms, the list box
// beside the form's layer entries. An entry shows as its connection + "." + class; that text
// identifies it: adding a text already there changes nothing, and an edit that would give
// the text of another entry leaves both as they are. After every change the selection is
// cleared and the delete and edit buttons follow it (enabled only while an item is selected).
// Verbinde hands the form's list box and its buttons to the list, so the forms need no click
// handlers of their own.
#include "platform/vcl/controls/StdCtrls.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qz {

class TLayerListeBasis {
public:
    TLayerListeBasis(vcl::TListBox& Liste, vcl::TButton& Loeschen, vcl::TButton& Bearbeiten)
        : FListe(Liste), FLoeschen(Loeschen), FBearbeiten(Bearbeiten) {}

    // A click on the list box: the delete and edit buttons follow the selection.
    void AuswahlFolgen();

protected:
    // The captions of the add, delete and edit buttons; delete and edit off while nothing is
    // selected.
    void BeschrifteKnoepfe(vcl::TButton& Neu);
    static std::string Text(const std::string& Connection, const std::string& FeatureClass);
    int IndexOfText(const std::string& text) const;
    void NachAenderung();
    void LeereListe();
    void Ersetze(std::size_t index, const std::string& text);

    vcl::TListBox& FListe;
    vcl::TButton& FLoeschen;
    vcl::TButton& FBearbeiten;
};

// Entry: a layer entry with the texts Connection and FeatureClass.
template <class Entry> class TLayerListe : public TLayerListeBasis {
public:
    // Shows the layer dialog preset with an entry; the entry it holds after OK, none after cancel.
    using Dialog = std::function<std::optional<Entry>(const Entry&)>;

    TLayerListe(vcl::TListBox& Liste, vcl::TButton& Loeschen, vcl::TButton& Bearbeiten,
                std::vector<Entry>& Eintraege)
        : TLayerListeBasis(Liste, Loeschen, Bearbeiten), FEintraege(Eintraege) {}

    // The form's start: no entries, both buttons off.
    void Leeren() {
        LeereListe();
        FEintraege.clear();
    }

    // btNeu: the dialog preset with Vorgabe; its entry joins the list unless its text is there.
    void Neu(const Entry& Vorgabe, const Dialog& dialog) {
        if (std::optional<Entry> entry = dialog(Vorgabe)) {
            const std::string text = Text(entry->Connection, entry->FeatureClass);
            if (IndexOfText(text) < 0) {
                FListe.Items.Add(text);
                FEintraege.push_back(*entry);
            }
        }
        NachAenderung();
    }

    // btBearbeiten: the dialog preset with the selected entry; its entry replaces it unless the
    // text names another entry.
    void Bearbeiten(const Dialog& dialog) {
        const int selected = FListe.ItemIndex();
        if (selected >= 0 && std::size_t(selected) < FEintraege.size()) {
            if (std::optional<Entry> entry = dialog(FEintraege[std::size_t(selected)])) {
                const std::string text = Text(entry->Connection, entry->FeatureClass);
                const int found = IndexOfText(text);
                if (found < 0 || found == selected) {
                    Ersetze(std::size_t(selected), text);
                    FEintraege[std::size_t(selected)] = *entry;
                }
            }
        }
        NachAenderung();
    }

    // btLoeschen: the selected item and its entry go.
    void Loeschen() {
        const int selected = FListe.ItemIndex();
        if (selected >= 0 && std::size_t(selected) < FEintraege.size()) {
            FListe.Items.Delete(std::size_t(selected));
            FEintraege.erase(FEintraege.begin() + selected);
        }
        NachAenderung();
    }

    // The form's constructor: the buttons captioned, and a click on the list or one of its
    // buttons handled by the list; Geaendert runs after every add, edit or delete (the form's
    // start button follows its entries).
    void Verbinde(vcl::TButton& btNeu, const Entry& Vorgabe, Dialog dialog, std::function<void()> Geaendert) {
        BeschrifteKnoepfe(btNeu);
        btNeu.OnClick = [this, Vorgabe, dialog, Geaendert](vcl::TComponent&) {
            Neu(Vorgabe, dialog);
            Geaendert();
        };
        FBearbeiten.OnClick = [this, dialog, Geaendert](vcl::TComponent&) {
            Bearbeiten(dialog);
            Geaendert();
        };
        FLoeschen.OnClick = [this, Geaendert](vcl::TComponent&) {
            Loeschen();
            Geaendert();
        };
        FListe.OnClick = [this](vcl::TComponent&) { AuswahlFolgen(); };
    }

private:
    std::vector<Entry>& FEintraege;
};

} // namespace qz
