#pragma once
// TWriterStruktur: the base of every writer that turns the geometry stores back into
// a storage format (WKB, a database's own geometry, GeoMedia geometry objects). It
// holds the attached stores, the write options and the results of the last write.
#include "foundation/arrays/TArray.h"
#include "foundation/arrays/TArrayWithString.h"
#include "foundation/stores/GeometrieSpeicher.h"
#include "foundation/stores/PolyArray.h"
#include "foundation/stores/PolylineArray.h"
#include "foundation/stores/PunktArray.h"

#include <cstdint>
#include <string>

namespace qz {

// The four format bytes of a text as one Integer, the first byte lowest.
int32_t PackeTextFormat(uint8_t Byte1, uint8_t Byte2, uint8_t Byte3, uint8_t Byte4);

class TWriterStruktur {
public:
    TWriterStruktur();
    virtual ~TWriterStruktur();
    TWriterStruktur(const TWriterStruktur&) = delete;
    TWriterStruktur& operator=(const TWriterStruktur&) = delete;

    // Every store and side table of Speicher, which must outlive the writer's use of
    // them. The vertex and arc tables are the area store's until a write selects the
    // polyline store's.
    void Attach(TGeometrieSpeicher& Speicher);
    // Raises EAbstractError here; each format writer provides it.
    virtual void Write(int32_t ArrayIndex, int32_t Key, int32_t Key2);

    // The box of the first attached of point store, polyline store and area store;
    // with none attached the arguments stay as they are.
    void GetXYBounds(double& XMin, double& YMin, double& XMax, double& YMax) const;
    // The box of the points of vertex records Anfang..Ende of PunktTab.
    void GetXYBoundsPunktTab(int32_t Anfang, int32_t Ende, double& XMin, double& YMin, double& XMax,
                             double& YMax) const;

    TPunktArray* PunktArray() const { return FPunktArray; }
    TPolyArray* PolyArray() const { return FPolyArray; }
    TPolylineArray* PolylineArray() const { return FPolylineArray; }
    TArray* OrientedPointTab() const { return FOrientedPointTab; }
    TArrayWithString* TextTab() const { return FTextTab; }
    TArray* PunktTab() const { return FPunktTab; }
    TArray* BogenTab() const { return FBogenTab; }
    TArrayWithString* RasterTab() const { return FRasterTab; }
    // The structure of the geometries in the stores (TGliedEintrag), when kept.
    TArray* GliedTab() const { return FGliedTab; }
    void SetGliedTab(TArray* v) { FGliedTab = v; }

    bool BogenAufl() const { return FBogenAufl; }
    void SetBogenAufl(bool v) { FBogenAufl = v; }
    bool WriteZ() const { return FWriteZ; }
    void SetWriteZ(bool v) { FWriteZ = v; }
    bool WriteM() const { return FWriteM; }
    void SetWriteM(bool v) { FWriteM = v; }
    bool WriteSRID() const { return FWriteSRID; }
    void SetWriteSRID(bool v) { FWriteSRID = v; }
    // Area and length of the last write, rounded to 2 decimals.
    double GeomArea() const;
    double GeomLength() const;
    const std::string& RasterFile() const { return FRasterFile; }
    bool CheckDrehung() const { return FCheckDrehung; }
    void SetCheckDrehung(bool v) { FCheckDrehung = v; }
    bool DoCollection() const { return FDoCollection; }
    void SetDoCollection(bool v) { FDoCollection = v; }
    bool WriteHoles() const { return FWriteHoles; }
    void SetWriteHoles(bool v) { FWriteHoles = v; }
    const std::string& FeatureName() const { return FFeatureName; }
    void SetFeatureName(const std::string& v) { FFeatureName = v; }
    const std::string& GeomFieldName() const { return FGeomFieldName; }
    void SetGeomFieldName(const std::string& v) { FGeomFieldName = v; }
    const std::string& KeyFieldName() const { return FKeyFieldName; }
    void SetKeyFieldName(const std::string& v) { FKeyFieldName = v; }
    const std::string& AreaFieldName() const { return FAreaFieldName; }
    void SetAreaFieldName(const std::string& v) { FAreaFieldName = v; }
    const std::string& LengthFieldName() const { return FLengthFieldName; }
    void SetLengthFieldName(const std::string& v) { FLengthFieldName = v; }
    int32_t SRID() const { return FSRID; }
    void SetSRID(int32_t v) { FSRID = v; }

protected:
    // Selects a store to write from: it also brings its vertex table, arc table and
    // point store. Null keeps what was selected before.
    virtual void SetPolyArray(TPolyArray* Value);
    virtual void SetPolylineArray(TPolylineArray* Value);

    TPunktArray* FPunktArray = nullptr;
    TPolyArray* FPolyArray = nullptr;
    TPolylineArray* FPolylineArray = nullptr;
    TArray* FOrientedPointTab = nullptr;
    TArrayWithString* FTextTab = nullptr;
    TArray* FPunktTab = nullptr;
    TArray* FBogenTab = nullptr;
    TArrayWithString* FRasterTab = nullptr;
    TArray* FGliedTab = nullptr;
    bool FBogenAufl = false;
    bool FWriteZ = false;
    bool FWriteM = false;
    bool FWriteSRID = false;
    double FGeomArea = 0.0;
    double FGeomLength = 0.0;
    std::string FRasterFile;
    bool FCheckDrehung = true;
    bool FDoCollection = true;
    bool FWriteHoles = false;
    std::string FFeatureName;
    std::string FGeomFieldName;
    std::string FKeyFieldName;
    std::string FAreaFieldName;
    std::string FLengthFieldName;
    int32_t FSRID = 0;
};

} // namespace qz
