/*
 * Collects the settings for carrying differences from a source class into a target class and hands
 * them to a point, line or area engine. On each side, the connection fills the class list and the
 * class fills the key and special-field lists. Each class change empties the attribute-pair list
 * and reseeds the pair dialog with both key lists. Pairs are kept as "source/target" texts, and
 * they can be saved to or loaded from a text file holding one pair per line. Start checks the
 * tolerance, can switch modification logging off on both connections around the run, and reports
 * losses or errors in a box.
 */
#include "commands/topology/capturedifferences/FormCaptureDifferences.h"

#include "commands/support/FormNumber.h"
#include "commands/support/VclGMComboBox.h"
#include "commands/topology/capturedifferences/GMFeatureDifferences.h"
#include "foundation/util/StringDatei.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Numbers.h"
#include "platform/vcl/forms/UIResponder.h"

#include <cmath>
#include <fstream>
#include <memory>

namespace qz {

namespace {

// The file is read into a buffer one byte larger (1,048,577 bytes). A file of exactly 1,048,576
// bytes passes, and any larger one fills the buffer and is refused.
constexpr std::size_t cMaxDatei = 1u << 20;
// Measured in bytes, after the trailing carriage return is dropped and before the ANSI conversion.
constexpr std::size_t cMaxZeile = 1024;
constexpr const char* cDateiFilter = "Text-Dateien (*.txt)|*.txt|Alle Dateien (*.*)|*.*";

void ZeigeFehler(const std::exception& e) {
    vcl::UIResponder::Instance().ShowException(e);
}

// Every refusal of a pair file carries the file name and the reason, and the load handler shows it
// as a single message.
[[noreturn]] void KeinePaarDatei(const std::string& Datei, const std::string& Grund) {
    throw Exception("Die Datei \"" + Datei + "\" enthält keine Attributpaare: " + Grund);
}

} // namespace

// Lines are split at '\n' and a preceding '\r' is dropped, so CRLF and LF files both read. Empty
// lines are skipped but still counted: in "a/b\n\nc" the refusal names "Zeile 3". A final '\n'
// adds no line, because the loop stops once start reaches the size. A control byte below 0x20
// other than tab, an over-long line, or a non-empty line without '/' refuses the whole file.
// Accepted lines are converted from the ANSI code page to UTF-8.
std::vector<std::string> LiesAttributpaare(const std::string& Datei) {
    std::ifstream f(Datei, std::ios::binary);
    if (!f) throw Exception("Die Datei \"" + Datei + "\" kann nicht gelesen werden!");
    std::string bytes(cMaxDatei + 1, '\0');
    f.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // gcount gives the bytes actually read, so the buffer shrinks to the file size, at most
    // cMaxDatei + 1.
    bytes.resize(static_cast<std::size_t>(f.gcount()));
    if (bytes.size() > cMaxDatei) KeinePaarDatei(Datei, "sie ist größer als 1 MB");
    std::vector<std::string> paare;
    std::size_t nummer = 0, start = 0;
    while (start < bytes.size()) {
        std::size_t ende = bytes.find('\n', start);
        if (ende == std::string::npos) ende = bytes.size();
        std::string zeile = bytes.substr(start, ende - start);
        start = ende + 1;
        ++nummer;
        if (!zeile.empty() && zeile.back() == '\r') zeile.pop_back();
        const std::string wo = "Zeile " + std::to_string(nummer);
        if (zeile.size() > cMaxZeile) KeinePaarDatei(Datei, wo + " ist länger als 1024 Zeichen");
        for (const char ch : zeile)
            if (static_cast<unsigned char>(ch) < 0x20 && ch != '\t')
                KeinePaarDatei(Datei, wo + " enthält Steuerzeichen");
        if (zeile.empty()) continue;
        if (zeile.find('/') == std::string::npos) KeinePaarDatei(Datei, wo + " hat kein \"/\"");
        paare.push_back(rtl::AnsiToUtf8(zeile));
    }
    return paare;
}

// The whole text is built first, with each pair converted back to the ANSI code page and ended by
// CRLF, then written in one call to a truncated file. A failure to open, write or flush raises. An
// empty list writes an empty file.
void SchreibeAttributpaare(const std::string& Datei, const std::vector<std::string>& Paare) {
    std::string text;
    for (const std::string& p : Paare) text += rtl::Utf8ToAnsi(p) + "\r\n";
    std::ofstream f(Datei, std::ios::binary | std::ios::trunc);
    if (!f || !f.write(text.data(), static_cast<std::streamsize>(text.size())) || !f.flush())
        throw Exception("Die Datei \"" + Datei + "\" kann nicht geschrieben werden!");
}

// Only the last path part is checked for a dot: "C:\a.b\paare" becomes "C:\a.b\paare.txt", while
// "paare.csv" is kept as it is.
std::string PaarDateiName(const std::string& Datei) {
    const std::size_t slash = Datei.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? Datei : Datei.substr(slash + 1);
    return name.find('.') == std::string::npos ? Datei + ".txt" : Datei;
}

// The stored "source/target" text is split with HoleToken at '/', taking index 0 here and index 1
// in PaarZiel.
std::string PaarQuelle(const std::string& Paar) {
    return HoleToken(Paar, '/', 0);
}

std::string PaarZiel(const std::string& Paar) {
    return HoleToken(Paar, '/', 1);
}

TfrmCaptureDifferences::TfrmCaptureDifferences() : vcl::TForm("frmCaptureDifferences") {
    Caption = "Differenzen erfassen V 6.5.5";
    Position = vcl::TPosition::poScreenCenter;
    lbQuelle.Caption = "Quelle (Differenzdaten)";
    lbZiel.Caption = "Ziel:";
    for (vcl::TLabel* l : {&lbConnectionQ, &lbConnectionZ}) l->Caption = "Connection:";
    for (vcl::TLabel* l : {&lbFeatureClassQ, &lbFeatureClassZ}) l->Caption = "FeatureClass:";
    for (vcl::TLabel* l : {&lbKeyQ, &lbKeyZ}) l->Caption = "Vergleichsfeld:";
    for (vcl::TLabel* l : {&lbOrvadaQ, &lbOrvadaZ}) l->Caption = "Sonderfeld Orvada:";
    cbFeatureClassQ.SetSorted(true);
    cbFeatureClassZ.SetSorted(true);
    lbAttributpaare.Caption = "Attributpaare:";
    btWeg.Caption = "Löschen";
    btWeg.SetEnabled(false);
    btBearbeiten.Caption = "Bearbeiten";
    btBearbeiten.SetEnabled(false);
    btHinzu.Caption = "Hinzu";
    btSpeichern.Caption = "Speichern...";
    btLaden.Caption = "Laden...";
    cbDelete.Caption = "Ziel-Datensätze ohne Quelldatensätze löschen";
    lbToleranz.Caption = "Toleranz:";
    edToleranz.Kind = TEditKind::edkReal;
    edToleranz.SetText(FormNumber(0.0001, 4));
    cbInsert.Caption = "fehlende Zieldatensätze einfügen";
    cbDisableModificationLog.Caption = "DisableModificationLog";
    cbDisableModificationLog.SetChecked(true);
    rgGeometrieTyp.Caption = "Objektklassentyp:";
    rgGeometrieTyp.Columns = 3;
    rgGeometrieTyp.Items.Add("Punkt");
    rgGeometrieTyp.Items.Add("Linie");
    rgGeometrieTyp.Items.Add("Fläche");
    rgGeometrieTyp.SetItemIndex(2);
    btStart.Caption = "Start";
    btStart.Default = true;
    btStart.SetEnabled(false);
    btAbbrechen.Caption = "S&chließen";
    btAbbrechen.ModalResult = vcl::mrCancel;
    btAbbrechen.Cancel = true;
    SaveDialog.Filter = cDateiFilter;
    OpenDialog.Filter = cDateiFilter;

    // One pair dialog is created and reused by add and edit. PaareZuruecksetzen keeps its two
    // field lists current.
    FfrmAttribute = vcl::CreateForm<TfrmCaptureDifferencesAttribute>();
    // The same value rgGeometrieTypClick builds for the preselected item 2: bits 2, 3 and 9, that
    // is 4 + 8 + 512 = 524.
    FGeometryTypes = (1u << 2) | (1u << 3) | (1u << 9);

    OnShow = [this](vcl::TComponent&) { FormShow(); };
    cbConnectionQ.OnChange = [this](vcl::TComponent&) { cbConnectionQChange(); };
    cbConnectionZ.OnChange = [this](vcl::TComponent&) { cbConnectionZChange(); };
    cbFeatureClassQ.OnChange = [this](vcl::TComponent&) { cbFeatureClassQChange(); };
    cbFeatureClassZ.OnChange = [this](vcl::TComponent&) { cbFeatureClassZChange(); };
    cbKeyQ.OnChange = [this](vcl::TComponent&) { cbKeyChange(); };
    cbKeyZ.OnChange = [this](vcl::TComponent&) { cbKeyChange(); };
    rgGeometrieTyp.OnClick = [this](vcl::TComponent&) { rgGeometrieTypClick(); };
    lbAttribute.OnClick = [this](vcl::TComponent&) { lbAttributeClick(); };
    btHinzu.OnClick = [this](vcl::TComponent&) { btHinzuClick(); };
    btBearbeiten.OnClick = [this](vcl::TComponent&) { btBearbeitenClick(); };
    btWeg.OnClick = [this](vcl::TComponent&) { btWegClick(); };
    btLaden.OnClick = [this](vcl::TComponent&) { btLadenClick(); };
    btSpeichern.OnClick = [this](vcl::TComponent&) { btSpeichernClick(); };
    btStart.OnClick = [this](vcl::TComponent&) { btStartClick(); };
}

// Each side's connection list is filled and then its change handler runs, so that the class, key
// and special-field lists follow the connection first shown.
void TfrmCaptureDifferences::FormShow() {
    TVclGMComboBox q(cbConnectionQ), z(cbConnectionZ);
    FillConnectionCombo(GeoMedia.get(), true, false, false, q);
    cbConnectionQChange();
    FillConnectionCombo(GeoMedia.get(), true, false, true, z);
    cbConnectionZChange();
}

// Refills the class list with the kinds in FGeometryTypes, showing errors instead of raising them,
// and then runs the class change for that side.
void TfrmCaptureDifferences::SeiteFuellen(vcl::TComboBox& Connection, vcl::TComboBox& FeatureClass,
                                          vcl::TComboBox& Key, vcl::TComboBox& Orvada) {
    TVclGMComboBox connection(Connection), feature(FeatureClass);
    FillFeatureClassCombo(GeoMedia.get(), FGeometryTypes, connection, feature, ZeigeFehler);
    KlasseGeaendert(Connection, FeatureClass, Key, Orvada);
}

// Both the key list and the special-field list receive the class's fields. The pair list is
// emptied because its names came from the previous class, and start is re-evaluated because the
// key text may have changed.
void TfrmCaptureDifferences::KlasseGeaendert(vcl::TComboBox& Connection, vcl::TComboBox& FeatureClass,
                                             vcl::TComboBox& Key, vcl::TComboBox& Orvada) {
    TVclGMComboBox connection(Connection), feature(FeatureClass), key(Key), orvada(Orvada);
    FillFieldCombo(GeoMedia.get(), connection, feature, false, key);
    FillFieldCombo(GeoMedia.get(), connection, feature, false, orvada);
    // The special field is written back into the source: it stays empty until chosen.
    Orvada.SetText("");
    PaareZuruecksetzen();
    StartRegel();
}

// The pair dialog offers the source key list's fields as source names and the target key list's
// fields as target names. Once the list is cleared nothing is selected, so edit and delete are
// switched off.
void TfrmCaptureDifferences::PaareZuruecksetzen() {
    FfrmAttribute->QuellItems().Assign(cbKeyQ.Items.Items());
    FfrmAttribute->ZielItems().Assign(cbKeyZ.Items.Items());
    btBearbeiten.SetEnabled(false);
    btWeg.SetEnabled(false);
    lbAttribute.Items.Clear();
}

// Start needs only the two compare fields; classes, special fields and pairs may be left empty.
void TfrmCaptureDifferences::StartRegel() {
    btStart.SetEnabled(!cbKeyQ.Text().empty() && !cbKeyZ.Text().empty());
}

void TfrmCaptureDifferences::cbConnectionQChange() {
    SeiteFuellen(cbConnectionQ, cbFeatureClassQ, cbKeyQ, cbOrvadaQ);
}

void TfrmCaptureDifferences::cbConnectionZChange() {
    SeiteFuellen(cbConnectionZ, cbFeatureClassZ, cbKeyZ, cbOrvadaZ);
}

void TfrmCaptureDifferences::cbFeatureClassQChange() {
    KlasseGeaendert(cbConnectionQ, cbFeatureClassQ, cbKeyQ, cbOrvadaQ);
}

void TfrmCaptureDifferences::cbFeatureClassZChange() {
    KlasseGeaendert(cbConnectionZ, cbFeatureClassZ, cbKeyZ, cbOrvadaZ);
}

void TfrmCaptureDifferences::cbKeyChange() {
    StartRegel();
}

// Item 0 sets bit 0, item 1 sets bit 1, and any other index sets bit 2, each together with bits 3
// and 9; for example, item 1 gives 2 + 8 + 512 = 522. The class lists already shown are not
// refilled here; the new set applies to the next refill.
void TfrmCaptureDifferences::rgGeometrieTypClick() {
    const int art = rgGeometrieTyp.ItemIndex();
    const unsigned eigen = art == 0 ? 0u : art == 1 ? 1u : 2u;
    FGeometryTypes = static_cast<TGeometrieTypSet>((1u << eigen) | (1u << 3) | (1u << 9));
}

void TfrmCaptureDifferences::lbAttributeClick() {
    const bool gewaehlt = lbAttribute.ItemIndex() >= 0;
    btWeg.SetEnabled(gewaehlt);
    btBearbeiten.SetEnabled(gewaehlt);
}

// The dialog is cleared before each add. After OK the pair is stored as source + "/" + target, and
// no check is made for a pair already in the list.
void TfrmCaptureDifferences::btHinzuClick() {
    FfrmAttribute->SetQuelle("");
    FfrmAttribute->SetZiel("");
    if (FfrmAttribute->ShowModal() == vcl::mrOk)
        lbAttribute.Items.Add(FfrmAttribute->Quelle() + "/" + FfrmAttribute->Ziel());
}

// The selected pair is split into the dialog. After OK it is replaced at the same position and
// selected again, so edit and delete stay enabled.
void TfrmCaptureDifferences::btBearbeitenClick() {
    const int i = lbAttribute.ItemIndex();
    if (i < 0) return;
    const std::string paar = lbAttribute.Items[static_cast<std::size_t>(i)];
    FfrmAttribute->SetQuelle(HoleToken(paar, '/', 0));
    FfrmAttribute->SetZiel(HoleToken(paar, '/', 1));
    if (FfrmAttribute->ShowModal() != vcl::mrOk) return;
    lbAttribute.Items.Delete(static_cast<std::size_t>(i));
    lbAttribute.Items.Insert(static_cast<std::size_t>(i),
                             FfrmAttribute->Quelle() + "/" + FfrmAttribute->Ziel());
    lbAttribute.SetItemIndex(i);
}

// After the deletion the buttons follow whatever selection the list box then reports.
void TfrmCaptureDifferences::btWegClick() {
    const int i = lbAttribute.ItemIndex();
    if (i < 0) return;
    lbAttribute.Items.Delete(static_cast<std::size_t>(i));
    lbAttributeClick();
}

void TfrmCaptureDifferences::btLadenClick() {
    if (!OpenDialog.Execute()) return;
    // Read whole before the list is touched: a file that is refused changes nothing.
    std::vector<std::string> paare;
    try {
        paare = LiesAttributpaare(OpenDialog.FileName);
    } catch (const std::exception& e) {
        vcl::MessageBox(e.what(), "Fehler", vcl::MB_OK);
        return;
    }
    // The loaded pairs replace the list instead of extending it.
    lbAttribute.Items.Clear();
    for (std::string& p : paare) lbAttribute.Items.Add(std::move(p));
    lbAttributeClick();
}

void TfrmCaptureDifferences::btSpeichernClick() {
    if (!SaveDialog.Execute()) return;
    try {
        // The chosen name gets ".txt" when its last part has no dot. A write error is shown in a
        // box and the form stays open.
        SchreibeAttributpaare(PaarDateiName(SaveDialog.FileName), lbAttribute.Items.Items());
    } catch (const std::exception& e) {
        vcl::MessageBox(e.what(), "Fehler", vcl::MB_OK);
    }
}

// Every setting is copied into a new engine. Any std::exception from the checks, the logging
// switch or the run is caught below and shown, and the form stays open.
void TfrmCaptureDifferences::btStartClick() {
    const bool logAus = cbDisableModificationLog.Checked();
    const std::string quelle = cbConnectionQ.Text(), ziel = cbConnectionZ.Text();
    std::unique_ptr<TGMFeatureDifferences> engine;
    try {
        // Index 0 gives points and 1 gives lines; any other value, including no selection, gives
        // areas.
        switch (rgGeometrieTyp.ItemIndex()) {
        case 0: engine = std::make_unique<TGMPointDifferences>(); break;
        case 1: engine = std::make_unique<TGMLineDifferences>(); break;
        default: engine = std::make_unique<TGMAreaDifferences>(); break;
        }
        engine->GeoMedia = GeoMedia;
        // NaN would switch snapping off, infinity would merge everything.
        double toleranz = 0.0;
        // This is checked before logging is touched, so a bad tolerance needs no logging reset.
        if (!rtl::TryStrToFloat(edToleranz.Text(), toleranz) || !std::isfinite(toleranz))
            throw Exception("\"" + edToleranz.Text() + "\" ist keine gültige Toleranz!");
        engine->Toleranz = toleranz;
        engine->DoDelete = cbDelete.Checked();
        engine->DoInsert = cbInsert.Checked();
        engine->ConnectionQ = quelle;
        engine->FeatureClassQ = cbFeatureClassQ.Text();
        engine->KeyQ = cbKeyQ.Text();
        engine->OrvadaQ = cbOrvadaQ.Text();
        engine->ConnectionZ = ziel;
        engine->FeatureClassZ = cbFeatureClassZ.Text();
        engine->KeyZ = cbKeyZ.Text();
        engine->OrvadaZ = cbOrvadaZ.Text();
        engine->AttQ().clear();
        engine->AttZ().clear();
        // Each pair's two halves go to AttQ and AttZ at the same index, so both lists keep the
        // same length and order.
        for (const std::string& paar : lbAttribute.Items.Items()) {
            engine->AttQ().push_back(PaarQuelle(paar));
            engine->AttZ().push_back(PaarZiel(paar));
        }
        // Logging is switched off for the source first and then the target, and switched back on
        // in the same order only after Execute returns.
        if (logAus) {
            SetDisableModificationLogging(GeoMedia.get(), quelle, true);
            SetDisableModificationLogging(GeoMedia.get(), ziel, true);
        }
        engine->Execute();
        if (logAus) {
            SetDisableModificationLogging(GeoMedia.get(), quelle, false);
            SetDisableModificationLogging(GeoMedia.get(), ziel, false);
        }
        // A record whose geometry was not carried whole is named, never passed over as done.
        const bool verlust = !engine->Verlust().Leer();
        // The message and the beep are built from the engine's loss list and kind while the engine
        // still exists; it is released before the box is shown.
        const std::string meldung = AbschlussMeldung(engine->Verlust(), engine->Art());
        vcl::MessageBeep(verlust ? vcl::MB_ICONWARNING : 0);
        engine.reset();
        vcl::MessageBox(meldung, "Meldung", vcl::MB_OK | (verlust ? vcl::MB_ICONWARNING : 0u));
    } catch (const std::exception& e) {
        if (logAus) {
            // Each connection logs again even when the other refuses.
            for (const std::string& name : {quelle, ziel}) {
                try {
                    SetDisableModificationLogging(GeoMedia.get(), name, false);
                } catch (const std::exception&) {
                    // The run's failure is the one to show.
                }
            }
        }
        // As on success, the engine is released before the box appears.
        engine.reset();
        vcl::MessageBox(e.what(), "Fehler bei der Differenzübernahme", vcl::MB_OK);
    }
}

} // namespace qz
