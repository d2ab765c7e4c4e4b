#pragma once
// What the user has selected in the host's active window, as the commands that hand a
// selection to the outside temporal application need it: the one feature class the selection
// belongs to (as a recordset), the data-server connection it comes from, the table, feature
// class and key field named by the table's temporal identifier record, and the values of the
// selected records, packed into entries of at most IDsPerEntry values.
//
// Works on a data window (its selected rows) and on a map window (the select set). Every
// refusal raises EOV_FehlerAllgemein; host and GDO errors pass through. A read ends, also on
// failure, by letting go of the recordset, pipe and views; the connection stays for the caller.
#include "platform/gdo/GRecordset.h"
#include "platform/gmapi/Application.h"
#include "platform/gmapi/Connection.h"
#include "platform/gmapi/Pipes.h"
#include "platform/gmapi/Windows.h"
#include "platform/ole/types/ComPtr.h"

#include <functional>
#include <string>
#include <vector>

namespace qz {

class TGMSelectedObjectsOV {
public:
    // An entry of IDs holds at most this many values.
    static constexpr int IDsPerEntry = 500;

    TGMSelectedObjectsOV() = default;
    TGMSelectedObjectsOV(const TGMSelectedObjectsOV&) = delete;
    TGMSelectedObjectsOV& operator=(const TGMSelectedObjectsOV&) = delete;

    gmapi::DGMApplication* GeoMedia() const { return FGeoMedia.get(); }
    void SetGeoMedia(ole::ComPtr<gmapi::DGMApplication> app) { FGeoMedia = std::move(app); }

    // The values of the last read, joined into entries by the value separator.
    const std::vector<std::string>& IDs() const { return FIDs; }
    const std::string& TableName() const { return FTableName; }
    const std::string& FeatureName() const { return FFeatureName; }
    const std::string& PrimKeyName() const { return FValuesFieldName; }
    gmapi::DGMConnection* GMConnection() const { return FGMConnection.get(); }
    int RecordCount() const { return FRecordCount; }
    // The separator inside an entry: ',' for keys, the one given to PrepareValues otherwise.
    char ValuesTrenner() const { return FValuesTrenner; }

    bool CanEnable() const { return true; }

    // Reads the selection with the connection check, the identifier record and the key values
    // (always joined by ',').
    void PrepareIDs();
    // Reads the values of a field the user chose, without connection check or identifier
    // record; TableName and FeatureName keep their earlier values.
    void PrepareValues(const std::string& FieldName, char ValuesTrenner);
    // The selection's recordset, without connection check.
    ole::ComPtr<gdo::GRecordset> GetGRecordSet();

private:
    enum class TFensterArt { Daten, Karte };

    TFensterArt ReadSelection();
    void ReadDataWindowSelection();
    void ReadMapWindowSelection();
    void FindPipe(TFensterArt art);
    void ReadIdentifier();
    void CollectDataWindowValues();
    void CollectMapWindowValues();
    void CollectValues(TFensterArt art);
    void AddValue(const std::string& value, std::string& entry, int& inEntry);
    void Release();
    void Start(bool findPipe);
    // One read: Start, then Body; the recordset, pipe and views are let go afterwards, also
    // when Body raises.
    void Read(bool findPipe, const std::function<void()>& body);

    ole::ComPtr<gmapi::DGMApplication> FGeoMedia;
    std::vector<std::string> FIDs;
    std::string FTableName;
    std::string FFeatureName;
    std::string FValuesFieldName;
    int FValuesFieldNummer = -1;
    char FValuesTrenner = ',';
    ole::ComPtr<gmapi::DGMConnection> FGMConnection;
    ole::ComPtr<gmapi::_DDtview2> FGMDataView;
    ole::ComPtr<gmapi::_DMapview> FGMMapView;
    ole::ComPtr<gmapi::OriginatingPipe> FGMPipe;
    ole::ComPtr<gdo::GRecordset> FGMGRecordSet;
    int FRecordCount = 0;
    bool FFindPipe = false;
};

} // namespace qz
