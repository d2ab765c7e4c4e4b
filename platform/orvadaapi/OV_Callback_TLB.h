#pragma once
// The outside temporal application's callback object (type library OV_Callback_TLB): the
// commands hand it to the application's dialogs and poll it while they wait. "Position k" is
// the k-th own method, function-table entry 6 + k.
#include "platform/ole/objects/DispatchTable.h"
#include "platform/ole/types/Unknown.h"

namespace qz::orvadaapi {

inline constexpr CLSID CLSID_CoCallback = MakeGuid("{5155CB31-AC48-4B0B-873A-922E5C8B73D2}");

// GetState answers.
inline constexpr LONG kCallbackOpen = 0;        // the outside dialog is still open
inline constexpr LONG kCallbackChangedData = 2; // finished with changed data (any other: finished)

struct ICallback : IDispatch {
    QZ_INTERFACE(ICallback, IDispatch, "{ACD38A1F-3DC2-4CD4-97D4-5D8861AB52F3}");
    QZ_DISPATCH(ICallback);
    virtual HRESULT GetState(LONG* State) = 0; // position 1
    virtual HRESULT SetState(LONG State) = 0;  // position 2; the commands write 0

protected:
    ~ICallback() = default;
};

} // namespace qz::orvadaapi
