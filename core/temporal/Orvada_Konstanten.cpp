/*
 * Loads the process-wide settings struct from the current user's registry, one sub-key per group,
 * and writes each missing value back with its default text. ReadAll opens each group's key through
 * SettingsReader and reads its values in turn. Each read goes to the key opened last, so every
 * Open must come before its group's reads. ReadOrvadaSettings guards the read with gRead and fills
 * a copy before replacing the instance; ResetOrvadaSettings undoes both. Two flags of the editing
 * commands live beside the settings and are handed out by reference.
 */
#include "core/temporal/Orvada_Konstanten.h"

#include "foundation/util/StringDatei.h"
#include "platform/registry/Registry.h"
#include "platform/rtl/AnsiStrings.h"
#include "platform/rtl/Numbers.h"

#include <string_view>

namespace qz {

namespace {

// Sub-key names are appended to this, so Open("") opens the root itself.
constexpr const char* kRootKey = "\\SOFTWARE\\Brendholt\\Orvada\\";
constexpr const char* kFormulareKey = "\\SOFTWARE\\Brendholt\\Orvada\\Formulare";
// Written back as VERSION after each read in which the found value differs; the struct keeps the
// found value.
constexpr int32_t kCurrentVersion = 9;

// The viewer the commands start for a raster image until the user names another one.
constexpr const char* kRasterViewerDefault = "C:\\Programme\\XnView\\xnview.exe";
constexpr const char* kIrfanViewDefault = "C:\\Programme\\IrfanView\\I_View32.exe";

// Set only after a read completes, so a failed read is tried again on the next call.
bool gRead = false;
bool gEditTransactionRunning = false;
bool gChangesPending = false;

// Dates of the settings are written "dd.mm.yyyy", whatever the user's locale says.
const rtl::TFormatSettings& SettingsDateFormat() {
    // Built once on first use; a function-local static is initialised exactly once, even with
    // concurrent callers.
    static const rtl::TFormatSettings fs = [] {
        rtl::TFormatSettings f;
        f.DateSeparator = '.';
        f.ShortDateFormat = "dd.MM.yyyy";
        return f;
    }();
    return fs;
}

// Matches the provider name without regard to case; any other text, including an empty one, gives
// prAuto. Example: "prDirect" becomes "PRDIRECT" and returns prDirect.
int32_t ProviderCode(std::string_view text) {
    using namespace OVSQLProvider;
    const std::string upper = rtl::AnsiUpperCase(text);
    if (upper == "PRSQL") return prSQL;
    if (upper == "PRNATIVECLIENT") return prNativeClient;
    if (upper == "PRCOMPACT") return prCompact;
    if (upper == "PRDIRECT") return prDirect;
    if (upper == "PRMSOLEDB") return prMSOLEDB;
    return prAuto;
}

// The values of the key opened last, each read by its kind; a missing one is written
// with its default text first.
class SettingsReader {
public:
    // Keeps only a reference, so the registry object must outlive the reader.
    explicit SettingsReader(registry::TRegistry& reg) : FReg(reg) {}

    void Open(const std::string& subKey) { FReg.OpenKey(std::string(kRootKey) + subKey, true); }

    std::string Text(const char* name, std::string_view fallback) {
        // A value that exists is returned as stored, even when empty. A missing one is written
        // with the fallback, which is then returned without being read back.
        if (FReg.ValueExists(name)) return FReg.ReadString(name);
        FReg.WriteString(name, fallback);
        return std::string(fallback);
    }
    std::string UpperText(const char* name, std::string_view fallback) {
        return rtl::AnsiUpperCase(Text(name, fallback));
    }
    // "." is the decimal separator of the stored numbers.
    int32_t Integer(const char* name, int32_t fallback) {
        // The default is stored as its decimal text: a missing MAX_COL_WIDTH is written as "100".
        return StrToIntSep(Text(name, rtl::IntToStr(fallback)), '.');
    }
    int32_t PlainInteger(const char* name, int32_t fallback) {
        return rtl::StrToInt(Text(name, rtl::IntToStr(fallback)));
    }
    double Float(const char* name, std::string_view fallback) {
        return StrToFloatSep(Text(name, fallback), '.');
    }
    bool Boolean(const char* name, bool fallback) {
        // Case-insensitive: "true" and "TRUE" give true, while any other text, such as "1", gives
        // false.
        return rtl::AnsiUpperCase(Text(name, fallback ? "True" : "False")) == "TRUE";
    }
    // The one setting that is on only when written exactly so.
    bool ExactTrue(const char* name, bool fallback) {
        // Case matters here: "TRUE" reads as false.
        return Text(name, fallback ? "True" : "False") == "True";
    }
    // The first character. The splitting routines take a separator of one byte, so a text
    // that is empty or begins with a character outside ASCII keeps the default.
    char Character(const char* name, char fallback) {
        const std::string text = Text(name, std::string_view(&fallback, 1));
        if (text.empty() || static_cast<unsigned char>(text.front()) >= 0x80) return fallback;
        // A longer text yields only its first byte, so ";x" gives ';'.
        return text.front();
    }
    rtl::TDateTime Date(const char* name, std::string_view fallback) {
        // Parsed with the fixed day.month.year format, so "31.12.2999" reads the same under any
        // locale.
        return rtl::StrToDate(Text(name, fallback), SettingsDateFormat());
    }
    int32_t Provider(const char* name, std::string_view fallback) {
        // Stored as a name, not a number; the default is written as the text "prAuto".
        return ProviderCode(Text(name, fallback));
    }

private:
    registry::TRegistry& FReg;
};

void ReadAll(TOrvadaSettings& s, const std::string& Path) {
    registry::TRegistry reg(registry::HKey::CurrentUser);
    SettingsReader r(reg);

    r.Open("");
    // A missing VERSION is written as "7" and read as 7. A fresh registry therefore takes the
    // pre-8 path: the forms key is deleted, and VERSION is then rewritten as "9".
    s.VERSION = r.Integer("VERSION", 7);
    // Settings older than version 8 kept their forms under another key.
    if (s.VERSION < 8) reg.DeleteKey(kFormulareKey);
    // s.VERSION still holds the found number, so the version 8 check below sees the old value.
    if (s.VERSION != kCurrentVersion) reg.WriteString("VERSION", rtl::IntToStr(kCurrentVersion));
    // An empty Path leaves any stored PATH untouched.
    if (!Path.empty()) reg.WriteString("PATH", Path);

    r.Open("Forms");
    // Version 8 had other colours for these two; they are written again with today's defaults.
    if (s.VERSION == 8) {
        // Deleted after Forms is opened and before the reads below, so these two reads find
        // nothing and store the current defaults.
        reg.DeleteValue("FARBE_ALT");
        reg.DeleteValue("FARBE_KEINE_RASTERDATEI");
    }
    s.MAX_COL_WIDTH = r.Integer("MAX_COL_WIDTH", 100);
    s.FARBE_AKTUELL = r.Integer("FARBE_AKTUELL", 0);
    s.FARBE_ALT = r.Integer("FARBE_ALT", 8421504);
    s.FARBE_NEU_VORGEMERKT = r.Integer("FARBE_NEU_VORGEMERKT", 255);
    s.FARBE_ALT_VORGEMERKT = r.Integer("FARBE_ALT_VORGEMERKT", 16711680);
    s.FARBE_FEHLER = r.Integer("FARBE_FEHLER", 255);
    s.FARBE_NIE_WIRKSAM = r.Integer("FARBE_NIE_WIRKSAM", 16776960);
    s.FARBE_KEINE_RASTERDATEI = r.Integer("FARBE_KEINE_RASTERDATEI", 12632256);
    s.extAUSWAHLMENGE = r.Text("extAUSWAHLMENGE", "ovm");
    s.RASTER_VIEWER = r.Text("RASTER_VIEWER", kRasterViewerDefault);
    s.RASTER_IRFANVIEW = r.Text("RASTER_IRFANVIEW", kIrfanViewDefault);

    r.Open("Columns");
    s.fldGDO_GID = r.Text("fldGDO_GID", "GDO_GID");
    s.fldID = r.Text("fldID", "ID");
    s.fldVORGAENGER = r.Text("fldVORGAENGER", "VORGAENGER");
    s.fldKENNUNG = r.Text("fldKENNUNG", "KENNUNG");
    s.fldFLAECHE = r.Text("fldFLAECHE", "FLAECHE");
    s.fldLAENGE = r.Text("fldLAENGE", "LAENGE");
    s.fldPROJEKT = r.Text("fldPROJEKT", "PROJEKT");
    s.fldROWGUID = r.Text("fldROWGUID", "ROWGUID");
    s.fldVON_DATUM = r.Text("fldVON_DATUM", "VON_DATUM");
    s.fldBIS_DATUM = r.Text("fldBIS_DATUM", "BIS_DATUM");
    s.fldVON_AZ = r.Text("fldVON_AZ", "VON_AZ");
    s.fldBIS_AZ = r.Text("fldBIS_AZ", "BIS_AZ");
    s.fldSYSVON_DATUM = r.Text("fldSYSVON_DATUM", "SYSVON_DATUM");
    s.fldSYSBIS_DATUM = r.Text("fldSYSBIS_DATUM", "SYSBIS_DATUM");
    s.fldNUMMER = r.Text("fldNUMMER", "NUMMER");
    s.fldTABELLE = r.Text("fldTABELLE", "TABELLE");
    s.fldOBJEKT = r.Text("fldOBJEKT", "OBJEKT");
    s.fldHINWEIS = r.Text("fldHINWEIS", "HINWEIS");
    s.fldBEZ_KURZ = r.Text("fldBEZ_KURZ", "BEZ_KURZ");
    s.fldBEZ_LANG = r.Text("fldBEZ_LANG", "BEZ_LANG");
    s.fldNUMMER_NOT_NULL = r.Text("fldNUMMER_NOT_NULL", "NUMMER_NOT_NULL");
    s.fldFEATURENAME = r.Text("fldFEATURENAME", "FeatureName");
    s.fldFEATUREDESCRIPTION = r.Text("fldFEATUREDESCRIPTION", "FeatureDescription");
    s.fldGEOMETRY_COLUMN = r.Text("fldGEOMETRY_COLUMN", "GEOMETRY_COLUMN");
    s.fldGEOMETRY_TYPE = r.Text("fldGEOMETRY_TYPE", "GEOMETRY_TYPE");
    s.fldORVADA_KENNUNG = r.Text("fldORVADA_KENNUNG", "Orvada_Kennung");

    r.Open("Objektklassengenerator");
    s.varLAYER = r.Text("varLAYER", "layer");
    s.varBESCHREIBUNG = r.Text("varBESCHREIBUNG", "beschreibung");
    s.varKOORDINATENSYSTEM = r.Text("varKOORDINATENSYSTEM", "koordinatensystem");
    s.varSCHEMA = r.Text("varSCHEMA", "schema");
    // UpperText stores the default in its given case but returns it upper-cased, matching the
    // struct's defaults.
    s.cOV_tGANZZAHL = r.UpperText("cOV_tGANZZAHL", "Ganzzahl");
    s.cOV_tZAHL = r.UpperText("cOV_tZAHL", "Zahl");
    s.cOV_tTEXT = r.UpperText("cOV_tTEXT", "Text");
    s.cOV_tDATUM = r.UpperText("cOV_tDATUM", "Datum");
    s.cOV_tZEIT = r.UpperText("cOV_tZEIT", "Zeit");
    s.cOV_tEIGENSCHAFT = r.UpperText("cOV_tEIGENSCHAFT", "Eigenschaft");
    s.cOV_tVIEW = r.UpperText("cOV_tVIEW", "View");

    r.Open("AnalysePool");
    s.cOV_plJEDERDATENSATZ = r.Text("cOV_plJEDERDATENSATZ", "jeder Datensatz");
    s.cOV_plSTANDARD = r.Text("cOV_plSTANDARD", "Standard");
    s.cOV_plEINGABE = r.Text("cOV_plEINGABE", "Eingabe");
    s.cOV_plEIG_MUSS = r.Text("cOV_plEIG_MUSS", "muss vorhanden sein");
    s.cOV_plEIG_DARF_NICHT = r.Text("cOV_plEIG_DARF_NICHT", "darf nicht vorhanden sein");

    r.Open("Geometrie");
    // The default is passed as text, so it is stored exactly as "0.01".
    s.cOV_TOLERANZ = r.Float("cOV_TOLERANZ", "0.01");
    s.cOV_KOMMA = r.Integer("cOV_KOMMA", 2);

    r.Open("Diverses");
    s.cOV_AUTOREFRESH = r.ExactTrue("cOV_AUTOREFRESH", true);
    // A tab default is stored as a one-character string holding the tab.
    s.cOV_TRENNER = r.Character("cOV_TRENNER", '/');
    s.cOV_VALUES_TRENNER = r.Character("cOV_VALUES_TRENNER", '\t');
    s.cOV_VONMIN = r.Date("cOV_VONMIN", "01.01.1901");
    s.cOV_BISMAX = r.Date("cOV_BISMAX", "31.12.2999");
    s.cOV_NEU = r.Text("cOV_NEU", "N");
    s.cOV_ANPASSUNG = r.Text("cOV_ANPASSUNG", "A");
    s.cOV_USERBERICHT = r.UpperText("cOV_USERBERICHT", "ORVADA_BERICHT");
    s.cOV_USERUPDATESTICHTAG = r.UpperText("cOV_USERUPDATESTICHTAG", "ORVADA_UPDATESTICHTAG");
    s.cOV_USERFELDREIHENFOLGE = r.UpperText("cOV_USERFELDREIHENFOLGE", "ORVADA_FELDREIHENFOLGE");
    s.cOV_AUTOPSWD = r.Boolean("cOV_AUTOPSWD", false);
    s.cOV_DISCONNECTEDMODE = r.Boolean("cOV_DISCONNECTEDMODE", false);
    // GetSQLProvider checks the range again, since the field can also be assigned directly.
    s.cOV_SQLPROVIDER = r.Provider("cOV_SQLPROVIDER", "prAuto");
    s.cOV_SQLENCRYPT = r.Boolean("cOV_SQLENCRYPT", false);
    s.cOV_SQLTRUSTSERVER = r.Boolean("cOV_SQLTRUSTSERVER", true);
    s.cOV_IMMER_FORM_A = r.Boolean("cOV_IMMER_FORM_A", false);
    s.cOV_TRANSACTIONEDIT = r.Boolean("cOV_TRANSACTIONEDIT", false);
    s.cOV_GEOM_MBR_FIELDS = r.Boolean("cOV_GEOM_MBR_FIELDS", false);
    s.cOV_COPYPLANIMAGE = r.Boolean("cOV_COPYPLANIMAGE", false);
    s.cOV_CHANGEIMAGEPATH = r.Boolean("cOV_CHANGEIMAGEPATH", false);
    s.cOV_CHANGEIMAGEPATH_S = r.Text("cOV_CHANGEIMAGEPATH_S", "");
    s.cOV_CHANGEIMAGEPATH_D = r.Text("cOV_CHANGEIMAGEPATH_D", "");
    s.cOV_DEBUG = r.Boolean("cOV_DEBUG", false);
    s.cOV_DEFAULTHOST = r.Text("cOV_DEFAULTHOST", "OSTREL");
    s.cOV_GEOMETRY_COLUMNS_QGIS_FIX = r.Boolean("cOV_GEOMETRY_COLUMNS_QGIS_FIX", false);
    // Plain integers, without the separator handling of Integer.
    s.cOV_ViewerTop = r.PlainInteger("cOV_ViewerTop", 75);
    s.cOV_ViewerLeft = r.PlainInteger("cOV_ViewerLeft", 10);
    // The connection page alone writes its history: an empty one is not stored.
    s.cOV_SQLServerList = reg.ValueExists("cOV_SQLServerList") ? reg.ReadString("cOV_SQLServerList") : "";
}

} // namespace

// These dates match the text defaults read for cOV_VONMIN and cOV_BISMAX.
TOrvadaSettings::TOrvadaSettings()
    : RASTER_VIEWER(kRasterViewerDefault), RASTER_IRFANVIEW(kIrfanViewDefault),
      cOV_VONMIN(rtl::EncodeDate(1901, 1, 1)), cOV_BISMAX(rtl::EncodeDate(2999, 12, 31)) {}

TOrvadaSettings& OrvadaSettings() {
    // Created on the first call and shared by every caller for the rest of the process.
    static TOrvadaSettings settings;
    return settings;
}

void ReadOrvadaSettings(const std::string& Path) {
    // Once the settings are read, later calls return here even with a different Path, so that Path
    // is never written.
    if (gRead) return;
    // Read into a copy, so a failed read leaves the settings as they were.
    TOrvadaSettings s = OrvadaSettings();
    // If this throws, the instance and gRead stay unchanged, though registry values written before
    // the failure remain.
    ReadAll(s, Path);
    OrvadaSettings() = std::move(s);
    // Only EditTransactionRunning is cleared; ChangesPending keeps its value.
    gEditTransactionRunning = false;
    gRead = true;
}

void ResetOrvadaSettings() {
    // A fresh struct restores every default, including the constructor's dates.
    OrvadaSettings() = TOrvadaSettings();
    gEditTransactionRunning = false;
    gChangesPending = false;
    gRead = false;
}

int32_t GetSQLProvider() {
    using namespace OVSQLProvider;
    const int32_t code = OrvadaSettings().cOV_SQLPROVIDER;
    // Example: a stored code of 7 yields prAuto, while 3 is returned as is.
    return code >= prSQL && code <= prMSOLEDB ? code : prAuto;
}

bool& EditTransactionRunning() {
    // Returned by reference, so callers set the flag by assigning through it.
    return gEditTransactionRunning;
}

bool& ChangesPending() {
    // Also returned by reference; within this unit only ResetOrvadaSettings clears it.
    return gChangesPending;
}

} // namespace qz
