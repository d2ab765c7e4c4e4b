#pragma once
// The owner of a command's tool windows: it carries the host's main-window handle, which the
// windows it owns take as their parent window. It has no owner of its own.
namespace qz {

class TGMFormOwner {
public:
    TGMFormOwner() = default;
    ~TGMFormOwner();
    TGMFormOwner(const TGMFormOwner&) = delete;
    TGMFormOwner& operator=(const TGMFormOwner&) = delete;

    // The host's main window (application dispatch id 26); 0 for none.
    int FParentWindowHdl = 0;
};

} // namespace qz
