#pragma once
// The settings of the temporal product Orvada, shared by the data server and the command
// libraries: about eighty values under HKEY_CURRENT_USER\SOFTWARE\Brendholt\Orvada\ and
// its sub-keys, read once per process; a missing value is written back with its default.
// Besides them the unit keeps the two process-wide flags of the editing commands and the
// unit's own exception class.
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"

#include <cstdint>
#include <string>

namespace qz {

// The unit's error (message only).
class EOV_FehlerAllgemein : public Exception {
public:
    using Exception::Exception;
};

// Provider choices of the SQL Server connection, in the order of the setting's names
// (automatic, SQL, Native Client, Compact, Direct, MS OLE DB).
namespace OVSQLProvider {
inline constexpr int32_t prAuto = 0;
inline constexpr int32_t prSQL = 1;
inline constexpr int32_t prNativeClient = 2;
inline constexpr int32_t prCompact = 3;
inline constexpr int32_t prDirect = 4;
inline constexpr int32_t prMSOLEDB = 5;
} // namespace OVSQLProvider

// The values, named as in the registry; before the first read each holds its default.
struct TOrvadaSettings {
    int32_t VERSION = 9; // the settings version found in the registry before it was brought to 9

    // Forms
    int32_t MAX_COL_WIDTH = 100;
    int32_t FARBE_AKTUELL = 0; // colours: red in the lowest byte, blue in the third
    int32_t FARBE_ALT = 8421504;
    int32_t FARBE_NEU_VORGEMERKT = 255;
    int32_t FARBE_ALT_VORGEMERKT = 16711680;
    int32_t FARBE_FEHLER = 255;
    int32_t FARBE_NIE_WIRKSAM = 16776960;
    int32_t FARBE_KEINE_RASTERDATEI = 12632256;
    std::string extAUSWAHLMENGE = "ovm";
    std::string RASTER_VIEWER;
    std::string RASTER_IRFANVIEW;

    // Columns
    std::string fldGDO_GID = "GDO_GID";
    std::string fldID = "ID";
    std::string fldVORGAENGER = "VORGAENGER";
    std::string fldKENNUNG = "KENNUNG";
    std::string fldFLAECHE = "FLAECHE";
    std::string fldLAENGE = "LAENGE";
    std::string fldPROJEKT = "PROJEKT";
    std::string fldROWGUID = "ROWGUID";
    std::string fldVON_DATUM = "VON_DATUM";
    std::string fldBIS_DATUM = "BIS_DATUM";
    std::string fldVON_AZ = "VON_AZ";
    std::string fldBIS_AZ = "BIS_AZ";
    std::string fldSYSVON_DATUM = "SYSVON_DATUM";
    std::string fldSYSBIS_DATUM = "SYSBIS_DATUM";
    std::string fldNUMMER = "NUMMER";
    std::string fldTABELLE = "TABELLE";
    std::string fldOBJEKT = "OBJEKT";
    std::string fldHINWEIS = "HINWEIS";
    std::string fldBEZ_KURZ = "BEZ_KURZ";
    std::string fldBEZ_LANG = "BEZ_LANG";
    std::string fldNUMMER_NOT_NULL = "NUMMER_NOT_NULL";
    std::string fldFEATURENAME = "FeatureName";
    std::string fldFEATUREDESCRIPTION = "FeatureDescription";
    std::string fldGEOMETRY_COLUMN = "GEOMETRY_COLUMN";
    std::string fldGEOMETRY_TYPE = "GEOMETRY_TYPE";
    std::string fldORVADA_KENNUNG = "Orvada_Kennung";

    // Objektklassengenerator (the cOV_t... values upper-cased)
    std::string varLAYER = "layer";
    std::string varBESCHREIBUNG = "beschreibung";
    std::string varKOORDINATENSYSTEM = "koordinatensystem";
    std::string varSCHEMA = "schema";
    std::string cOV_tGANZZAHL = "GANZZAHL";
    std::string cOV_tZAHL = "ZAHL";
    std::string cOV_tTEXT = "TEXT";
    std::string cOV_tDATUM = "DATUM";
    std::string cOV_tZEIT = "ZEIT";
    std::string cOV_tEIGENSCHAFT = "EIGENSCHAFT";
    std::string cOV_tVIEW = "VIEW";

    // AnalysePool
    std::string cOV_plJEDERDATENSATZ = "jeder Datensatz";
    std::string cOV_plSTANDARD = "Standard";
    std::string cOV_plEINGABE = "Eingabe";
    std::string cOV_plEIG_MUSS = "muss vorhanden sein";
    std::string cOV_plEIG_DARF_NICHT = "darf nicht vorhanden sein";

    // Geometrie
    double cOV_TOLERANZ = 0.01;
    int32_t cOV_KOMMA = 2;

    // Diverses
    bool cOV_AUTOREFRESH = true;
    char cOV_TRENNER = '/'; // the identifier-record separator of the command libraries
    char cOV_VALUES_TRENNER = '\t';
    rtl::TDateTime cOV_VONMIN = 0;
    rtl::TDateTime cOV_BISMAX = 0;
    std::string cOV_NEU = "N";
    std::string cOV_ANPASSUNG = "A";
    std::string cOV_USERBERICHT = "ORVADA_BERICHT";
    std::string cOV_USERUPDATESTICHTAG = "ORVADA_UPDATESTICHTAG";
    std::string cOV_USERFELDREIHENFOLGE = "ORVADA_FELDREIHENFOLGE";
    bool cOV_AUTOPSWD = false;
    bool cOV_DISCONNECTEDMODE = false;
    int32_t cOV_SQLPROVIDER = OVSQLProvider::prAuto;
    bool cOV_SQLENCRYPT = false;
    bool cOV_SQLTRUSTSERVER = true;
    bool cOV_IMMER_FORM_A = false;
    bool cOV_TRANSACTIONEDIT = false;
    bool cOV_GEOM_MBR_FIELDS = false;
    bool cOV_COPYPLANIMAGE = false;
    bool cOV_CHANGEIMAGEPATH = false;
    std::string cOV_CHANGEIMAGEPATH_S;
    std::string cOV_CHANGEIMAGEPATH_D;
    bool cOV_DEBUG = false;
    std::string cOV_DEFAULTHOST = "OSTREL";
    bool cOV_GEOMETRY_COLUMNS_QGIS_FIX = false;
    int32_t cOV_ViewerTop = 75;
    int32_t cOV_ViewerLeft = 10;
    // The SQL Server connection page's server history ("|"-separated); read only here, the
    // page writes it.
    std::string cOV_SQLServerList;

    TOrvadaSettings();
};

// The one process-wide instance.
TOrvadaSettings& OrvadaSettings();

// Reads the settings on the first call of the process; later calls return at once. A
// non-empty Path is written as the value "PATH" of the root key. Fails with the registry's
// error for a value that is not a string, and with EConvertError for a number or date
// setting that does not convert; the settings then count as not read.
void ReadOrvadaSettings(const std::string& Path = "");

// Forgets that the settings were read and restores the defaults and both flags, so the next
// ReadOrvadaSettings reads the registry again (for tests).
void ResetOrvadaSettings();

// The provider option of the SQL Server connection: cOV_SQLPROVIDER when it is one of
// prSQL .. prMSOLEDB, else prAuto.
int32_t GetSQLProvider();

// The process-wide flags of the editing commands: an editing transaction was started, and
// uncommitted changes were found. The first settings read clears EditTransactionRunning.
bool& EditTransactionRunning();
bool& ChangesPending();

} // namespace qz
