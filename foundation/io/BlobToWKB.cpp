/*
 * Wires one geometry store to both the blob loader and the WKB writer, so Wkb writes what Load
 * read.
 */
#include "foundation/io/BlobToWKB.h"

namespace qz {

TBlobToWKB::TBlobToWKB() {
    FLoader.Attach(FSpeicher);
    FLoader.SetCanLine(true);
    FWriter.Attach(FSpeicher);
}

bool TBlobToWKB::Load(std::string_view Blob) {
    // Cleared first so the structure holds only this blob's value.
    FSpeicher.Clear();
    FLoader.LoadPGeomBuffer(Blob, 0, 1);
    return StrukturHatTeil(FSpeicher.GliedTab);
}

std::string_view TBlobToWKB::Wkb(bool WriteZ, bool WriteM) {
    FWriter.SetWriteZ(WriteZ);
    FWriter.SetWriteM(WriteM);
    FWriter.WriteStrukturGeometrie(1);
    return FWriter.GetBuf();
}

} // namespace qz
