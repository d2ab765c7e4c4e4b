/*
 * Builds the coordinate-system catalogue. ForEachCatalogueFile finds the EPSG* files of a folder,
 * reads each one's extents from its side file and its code from its base name, and hands the entry
 * to a per-file reader. For .CSF files, a CSObjekt loads the file through the host's COM object
 * and fetches its 119 stored values into one array; these values fill the entry and an optional
 * dataset row. For .PRJ files only the first line that is not empty is read. LadeProjektion passes
 * text to the host object directly or through a TempPrjDatei. The Suche functions scan the
 * catalogue linearly from index 1.
 */
#include "foundation/coords/KoordinatensystemKatalog.h"

#include "foundation/util/FileStreamLine.h"
#include "foundation/util/StringDatei.h"
#include "foundation/util/Variants_QZ.h"
#include "platform/dac/DataSet.h"
#include "platform/gmapi/ICoordSystem.h"
#include "platform/ole/activation/Activation.h"
#include "platform/ole/objects/ErrorInfo.h"
#include "platform/ole/values/Bstr.h"
#include "platform/ole/values/SafeArray.h"
#include "platform/ole/values/Variant.h"
#include "platform/rtl/AnsiStrings.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Paths.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>

namespace qz {

template <std::size_t N> std::string TKurzString<N>::Get() const {
    // Laenge is capped at N, so a stored length byte above N still reads no more than the N
    // characters.
    return rtl::AnsiToUtf8(std::string_view(Zeichen, std::min<std::size_t>(Laenge, N)));
}

template <std::size_t N> void TKurzString<N>::Set(std::string_view utf8) {
    const std::string ansi = rtl::Utf8ToAnsi(utf8);
    // The ANSI form is cut to N bytes; N is at most 255, so the length fits the byte.
    Laenge = static_cast<uint8_t>(std::min(ansi.size(), N));
    // Zeroing the whole array leaves the bytes past Laenge at zero in the stored record.
    std::memset(Zeichen, 0, N);
    std::memcpy(Zeichen, ansi.data(), Laenge);
}

// Explicit instantiations for the two sizes the record uses, since the member definitions live
// only in this file.
template struct TKurzString<38>;
template struct TKurzString<255>;

namespace {

// The array holds positions 0 to 118.
constexpr LONG kWerteAnzahl = 119;

// The host's coordinate-system object with the array its values are fetched into.
class CSObjekt {
public:
    CSObjekt() {
        // OleCheck raises on failure, so a constructed CSObjekt has its object.
        ole::OleCheck(CoCreateInstance(gmapi::CLSID_CoCoordSystem, nullptr, CLSCTX_INPROC_SERVER,
                                       ole::IidOf<gmapi::ICoordSystem>(), FObjekt.outVoid()));
        // The array is made once; each later GetStoredValues fills this same array.
        FWerte.parray = SafeArrayCreateVector(VT_VARIANT, 0, kWerteAnzahl);
        if (!FWerte.parray) throw Exception("Zu wenig Arbeitsspeicher");
        FWerte.vt = VT_ARRAY | VT_VARIANT;
    }

    // Loads the file and fetches its values.
    void Lade(const std::string& datei) {
        ole::OleCheck(FObjekt->LoadFromFile(ole::Bstr(datei).get()));
        ole::OleCheck(FObjekt->GetStoredValues(&FWerte));
    }
    // The same for projection text.
    void LadeText(std::string_view projektion) {
        LadeProjektion(*FObjekt, projektion);
        ole::OleCheck(FObjekt->GetStoredValues(&FWerte));
    }

    // Value i; raises for a position outside the array.
    ole::Variant Wert(std::size_t i) const {
        ole::Variant wert;
        // An i at or beyond the end is clamped to 119, one past the last position, so
        // SafeArrayGetElement fails and this raises instead of a wrapped LONG landing on a valid
        // index.
        const LONG index = static_cast<LONG>(std::min<std::size_t>(i, kWerteAnzahl));
        if (FAILED(SafeArrayGetElement(FWerte.parray, &index, &wert)))
            throw EVariantError("Variant- oder sicherer Array-Index außerhalb des gültigen Bereichs",
                                DISP_E_BADINDEX);
        return wert;
    }

    std::string Text(std::size_t i) const {
        const ole::Variant wert = Wert(i);
        // An empty value gives an empty string instead of being converted.
        if (VarIstLeer(wert)) return {};
        ole::Variant text;
        ole::OleCheck(VariantChangeType(&text, &wert, 0, VT_BSTR));
        return ole::Utf8FromBstr(text.bstrVal);
    }

private:
    ole::ComPtr<gmapi::ICoordSystem> FObjekt;
    ole::Variant FWerte;
};

// Columns `ab` to the last take the values of their positions; a value a column does not
// take leaves that column as it is.
void SetzeWerte(dac::DataSet& tabelle, const CSObjekt& cs, std::size_t ab) {
    // Positions from 119 on raise in Wert and are swallowed, so those columns stay as they are.
    for (std::size_t i = ab; i < tabelle.FieldCount(); ++i) {
        // The catch covers both a bad index and a SetValue the column refuses.
        try {
            tabelle.Fields(i).SetValue(cs.Wert(i));
        } catch (const Exception&) {
        }
    }
}

void LadeCSFDatei(CSObjekt& cs, const std::string& datei, TKoordinatensystemEintrag& eintrag,
                  dac::DataSet* tabelle, TArrayWithString& katalog) {
    // Lade raises on a file the host cannot load; ForEachCatalogueFile does not catch this, so the
    // whole load ends.
    cs.Lade(datei);
    eintrag.Name.Set(cs.Text(0));
    eintrag.Beschreibung.Set(cs.Text(2));
    eintrag.Text.Set({});
    if (tabelle) {
        // Fields are set between Append and Post, so the row is posted only once every value is
        // in.
        tabelle->Append();
        tabelle->Fields(0).SetAsString(eintrag.Name.Get());
        tabelle->Fields(1).SetAsInteger(VarAlsInteger(cs.Wert(1)));
        tabelle->Fields(2).SetAsString(eintrag.Beschreibung.Get());
        SetzeWerte(*tabelle, cs, 3);
        tabelle->Post();
    }
    // A .CSF entry goes into the catalogue with an empty string.
    katalog.Insert(&eintrag, std::string());
}

// A projection file in the temporary folder that no other caller can have, deleted when it
// goes. Its name stays out of every message: it is this call's business, not the caller's.
class TempPrjDatei {
public:
    explicit TempPrjDatei(std::string_view inhalt) {
        try {
            // The pid in the name lets a later process remove the file of one that was killed
            // while it held it.
            FPfad = rtl::CreateTempFile("Dummy_" + std::to_string(getpid()) + "_", ".prj");
        } catch (const Exception&) {
            // Every failure to create the file gets the same fixed message, so the path never
            // reaches the caller.
            throw EInOutError(cKeinePrjDatei);
        }
        const std::string zeile = rtl::Utf8ToAnsi(inhalt) + "\n";
        // O_NOFOLLOW refuses a symbolic link at the path; O_CLOEXEC keeps the descriptor out of
        // child processes.
        const int fd = open(FPfad.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
        bool ok = fd >= 0;
        // The loop retries partial writes and EINTR; a write that returns 0, or any other error,
        // ends it with ok false.
        for (std::size_t done = 0; ok && done < zeile.size();) {
            const ssize_t n = write(fd, zeile.data() + done, zeile.size() - done);
            if (n < 0 && errno == EINTR) continue;
            ok = n > 0;
            if (ok) done += std::size_t(n);
        }
        // A failed close counts as a failed write.
        if (fd >= 0 && close(fd) != 0) ok = false;
        if (!ok) {
            // The file is removed here because the destructor does not run when the constructor
            // throws.
            unlink(FPfad.c_str());
            throw EInOutError(cKeinePrjDatei);
        }
    }
    ~TempPrjDatei() { unlink(FPfad.c_str()); }
    // Copying is deleted so no two objects unlink the same path.
    TempPrjDatei(const TempPrjDatei&) = delete;
    TempPrjDatei& operator=(const TempPrjDatei&) = delete;
    const std::string& Pfad() const { return FPfad; }

private:
    static constexpr const char* cKeinePrjDatei =
        "Die Projektion kann nicht in eine temporäre Datei geschrieben werden";
    std::string FPfad;
};

// The code after "EPSG" in a base name; raises EConvertError when there is no integer.
int32_t CodeAusBasisname(const std::string& basis) {
    // Position 4 is just past "EPSG": "EPSG31256" gives 31256, while "EPSG31256 - Kopie" makes
    // StrToInt raise EConvertError; min keeps substr in range for a shorter name.
    return rtl::StrToInt(std::string_view(basis).substr(std::min<std::size_t>(4, basis.size())));
}

// The first line of the file's first kPrjLeseGrenze bytes that is not empty (cut where the
// bytes end); empty when there is none or the file cannot be read.
std::string ErsteZeile(const std::string& datei) {
    std::ifstream f(datei, std::ios::binary);
    std::string bytes(kPrjLeseGrenze, '\0');
    f.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // gcount is the number of bytes actually read, so a short file shrinks the buffer and an
    // unreadable one leaves it empty.
    bytes.resize(static_cast<std::size_t>(f.gcount()));
    std::size_t anfang = 0;
    while (anfang < bytes.size()) {
        // npos, meaning no break was found, becomes the end of the bytes, so the last segment ends
        // there.
        const std::size_t ende = std::min(bytes.find_first_of("\r\n", anfang), bytes.size());
        // Empty segments are skipped: for "\r\nPROJCS[...", the segments at 0 and 1 are empty and
        // the line starting at 2 is returned.
        if (ende > anfang) return rtl::AnsiToUtf8(std::string_view(bytes).substr(anfang, ende - anfang));
        anfang = ende + 1;
    }
    return {};
}

// Every catalogue file EPSG<code><ending> in the folder, its entry begun with its bounds and
// code, handed to Read. One copied or misnamed file ("EPSG31256 - Kopie.CSF") must not cost
// the others: it is listed as passed over.
template <class ReadFile>
std::vector<TUebersprungeneCSDatei> ForEachCatalogueFile(std::string_view ordner, const char* ending,
                                                         ReadFile&& Read) {
    std::vector<std::string> dateien;
    SucheDateien(ordner, "EPSG", "", dateien, ending);
    std::vector<TUebersprungeneCSDatei> uebersprungen;
    for (const std::string& datei : dateien) {
        TKoordinatensystemEintrag eintrag;
        const std::string basis = DateinameOhneEndung(datei);
        // The extents come from the base name plus ".txt" in the file's own folder, and are read
        // even for a file the code check then passes over.
        LeseCSGrenzen(rtl::ExtractFilePath(datei) + basis, eintrag);
        // Only EConvertError is caught; any other error ends the loop and passes to the caller.
        try {
            eintrag.Code = CodeAusBasisname(basis);
        } catch (const EConvertError& e) {
            uebersprungen.push_back({datei, e.Message()});
            continue;
        }
        Read(datei, eintrag);
    }
    return uebersprungen;
}

} // namespace

std::vector<TUebersprungeneCSDatei> LadeCSKatalog(std::string_view ordner, dac::DataSet* tabelle,
                                                  TArrayWithString& katalog, std::string_view filter) {
    // One host object serves every file of the load, and its value array is reused.
    CSObjekt cs;
    return ForEachCatalogueFile(ordner, ".CSF",
                                [&](const std::string& datei, TKoordinatensystemEintrag& eintrag) {
                                    // A file with code 0 is loaded only when filter is empty.
                                    if (eintrag.Code != 0 || filter.empty())
                                        LadeCSFDatei(cs, datei, eintrag, tabelle, katalog);
                                });
}

void LeseCSGrenzen(std::string_view pfadOhneEndung, TKoordinatensystemEintrag& eintrag) {
    // The defaults are reset first, so an entry that is used again keeps none of its old extents.
    eintrag.RechtsMin = -999999999.0;
    eintrag.RechtsMax = 999999999.0;
    eintrag.HochMin = -999999999.0;
    eintrag.HochMax = 999999999.0;
    const std::string datei = std::string(pfadOhneEndung) + ".txt";
    if (!rtl::FileExists(datei)) return;
    try {
        TFileStreamLineAll zeilen(datei);
        while (!zeilen.GetEof()) {
            const std::string zeile = zeilen.ReadLn();
            // The key is upper-cased, so "xmin" matches XMIN; any other key gives nullptr below,
            // and the line is passed over.
            const std::string schluessel = rtl::AnsiUpperCase(HoleToken(zeile, '\t', 0));
            double* ziel = schluessel == "XMIN"   ? &eintrag.RechtsMin
                           : schluessel == "XMAX" ? &eintrag.RechtsMax
                           : schluessel == "YMIN" ? &eintrag.HochMin
                           : schluessel == "YMAX" ? &eintrag.HochMax
                                                  : nullptr;
            // StrToFloat raises on a value that is no number; the catch below ends the reading
            // there.
            if (ziel) *ziel = rtl::StrToFloat(HoleToken(zeile, '\t', 1));
        }
    } catch (const Exception&) {
        // What was read stays; the rest keeps its defaults.
    }
}

void LadeProjektion(gmapi::ICoordSystem& objekt, std::string_view projektion) {
    ole::ComPtr<gmapi::ICoordSystemText> text;
    // The null test also covers a successful query that returns no interface.
    if (SUCCEEDED(objekt.QueryInterface(ole::IidOf<gmapi::ICoordSystemText>(), text.outVoid())) && text) {
        ole::OleCheck(text->LoadFromText(ole::Bstr(projektion).get()));
        return;
    }
    // prj lives to the end of the function, so its destructor deletes the file whether the load
    // returns or throws.
    const TempPrjDatei prj(projektion);
    const HRESULT hr = objekt.LoadFromFile(ole::Bstr(prj.Pfad()).get());
    if (SUCCEEDED(hr)) return;
    ole::ErrorText fehler;
    // Takes the error information that the failed LoadFromFile left behind.
    ole::TakeErrorText(fehler);
    // The path with ": " is removed first, then any other mention of the path becomes
    // "Projektion": "/tmp/Dummy_42_x.prj: bad" becomes "bad". In the reverse order this would give
    // "Projektion: bad".
    std::string grund = ErsetzeText(fehler.description, prj.Pfad() + ": ", "");
    grund = ErsetzeText(grund, prj.Pfad(), "Projektion");
    if (grund.empty()) grund = "Die Projektion ist nicht lesbar";
    throw EOleException(grund, hr, fehler.source);
}

void LadeCSAusPrj(const TKoordinatensystemEintrag& eintrag, std::string_view projektion,
                  std::string_view text2, dac::DataSet* tabelle) {
    // Each call has its own host object; LadeText raises before any row is appended.
    CSObjekt cs;
    cs.LadeText(projektion);
    if (!tabelle) return;
    tabelle->Append();
    tabelle->Fields(0).SetAsString(eintrag.Name.Get());
    // Column 1 is always 1 here, not a value from the host.
    tabelle->Fields(1).SetAsInteger(1);
    tabelle->Fields(2).SetAsString(eintrag.Beschreibung.Get());
    tabelle->Fields(3).SetAsString(std::string(text2));
    // Values start at position 4, because column 3 holds text2.
    SetzeWerte(*tabelle, cs, 4);
    // VerticalDatum is set only when the dataset has that field.
    if (dac::Field* vertikal = tabelle->FindField("VerticalDatum")) vertikal->SetAsInteger(0);
    tabelle->Post();
}

void SucheCSName(const TArrayWithString& katalog, std::string_view name, TKoordinatensystemEintrag& eintrag) {
    // The entry is reset first, so when nothing matches the caller gets an empty entry.
    eintrag = TKoordinatensystemEintrag();
    // The name is compared in its ANSI form, the form Set stores, byte for byte and
    // case-sensitive.
    const std::string gesucht = rtl::Utf8ToAnsi(name);
    // Catalogue items are numbered from 1 to NumItems.
    for (int32_t i = 1; i <= katalog.NumItems(); ++i) {
        const auto kandidat = katalog.Item<TKoordinatensystemEintrag>(i);
        if (std::string_view(kandidat.Name.Zeichen, kandidat.Name.Laenge) == gesucht) {
            eintrag = kandidat;
            return;
        }
    }
}

// The name comes back as UTF-8 through Get.
std::string SucheCSCode(const TArrayWithString& katalog, int32_t code) {
    for (int32_t i = 1; i <= katalog.NumItems(); ++i) {
        const auto eintrag = katalog.Item<TKoordinatensystemEintrag>(i);
        if (eintrag.Code == code) return eintrag.Name.Get();
    }
    return {};
}

void SucheCSEpsg(const TArrayWithString& katalog, int32_t code, TKoordinatensystemEintrag& eintrag) {
    eintrag = TKoordinatensystemEintrag();
    for (int32_t i = 1; i <= katalog.NumItems(); ++i) {
        const auto kandidat = katalog.Item<TKoordinatensystemEintrag>(i);
        if (kandidat.Code == code) {
            eintrag = kandidat;
            return;
        }
    }
}

std::vector<TUebersprungeneCSDatei> LadeCSKatalogPrj(std::string_view ordner, TArrayWithString& katalog) {
    return ForEachCatalogueFile(ordner, ".PRJ",
                                [&](const std::string& datei, TKoordinatensystemEintrag& eintrag) {
                                    // Text holds the file's path.
                                    eintrag.Text.Set(datei);
                                    const std::string zeile = ErsteZeile(datei);
                                    // Token 1 after '[' and then token 1 between quotes:
                                    // 'PROJCS["X",...' gives '"X",...' and then X.
                                    eintrag.Beschreibung.Set(HoleToken(HoleToken(zeile, '[', 1), '"', 1));
                                    katalog.Insert(&eintrag, zeile);
                                });
}

} // namespace qz
