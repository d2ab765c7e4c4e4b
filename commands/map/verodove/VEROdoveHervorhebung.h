#pragma once
// The highlight machinery of the parcel search: a stored geometry's extent, the zoom box that
// collects the hits' extents, the highlight style built from the style dialog's values, and
// reading a recordset's values as text.
#include "platform/gdo/GRecordset.h"
#include "platform/gmapi/Application.h"
#include "platform/gmapi/Connection.h"
#include "platform/ole/types/ComPtr.h"
#include "platform/ole/values/Variant.h"

#include <cstdint>
#include <string>

namespace qz {

// The bounding box of the geometry's first area ring, else of all its points; false (the
// outputs untouched) when it has neither.
bool HoleGeometrieAusdehnung(IDispatch* geometry, double& MinX, double& MinY, double& MaxX, double& MaxY);

// Empty, Null or Error: a value the list fillers skip.
bool IstLeererWert(const VARIANT& v);

// A value as the form shows it: converted to text by the format settings; empty for Null.
std::string WertAlsText(const VARIANT& v);

// The zoom box of one search. It knows whether it took an extent yet: a hit at easting 0
// widens it like any other.
class TZoomBox {
public:
    void Erweitere(double minX, double minY, double maxX, double maxY);
    bool Leer() const { return FLeer; }
    double MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;

private:
    bool FLeer = true;
};

// The highlight style: a linear style for lines, an area style filled with the pattern, both
// in the colour; line width Weight + 10, the area's outline Weight.
ole::ComPtr<IDispatch> ErzeugeStyle(gmapi::DGMApplication& app, int32_t color, double weight,
                                    int16_t pattern);

// The statement's recordset on the connection's database (late-bound, as other data servers
// answer it too).
ole::ComPtr<gdo::GRecordset> OeffneSQL(gmapi::DGMConnection& connection, const std::string& sql);

// A new host service or object by ProgID (dispatch id 25).
ole::ComPtr<IDispatch> ErzeugeService(gmapi::DGMApplication& app, const char* progId);

// Walks a recordset from its first record: Each(recordset) per record.
template <class Each> void FuerJedenDatensatz(gdo::GRecordset& rs, Each each);

// The value of the record's field at a 0-based position, or by name.
ole::Variant FeldWert(gdo::GRecordset& rs, LONG index);
ole::Variant FeldWert(gdo::GRecordset& rs, const std::string& name);
bool IstLeer(gdo::GRecordset& rs); // no record at all
bool AmEnde(gdo::GRecordset& rs);
void Naechster(gdo::GRecordset& rs);
void Erster(gdo::GRecordset& rs);

template <class Each> void FuerJedenDatensatz(gdo::GRecordset& rs, Each each) {
    if (IstLeer(rs)) return;
    Erster(rs);
    while (!AmEnde(rs)) {
        each(rs);
        Naechster(rs);
    }
}

} // namespace qz
