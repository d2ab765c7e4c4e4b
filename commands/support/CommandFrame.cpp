/*
 * Implements the frame's COM entry points. Each one runs its step inside ole::ComBoundary under
 * the command's source name, and the steps that return a value answer E_POINTER for a null
 * out-pointer. Initialize reads the settings first and then takes the application's
 * DGMApplication. Terminate releases the command's own objects before the application.
 */
#include "commands/support/CommandFrame.h"

#include "platform/ole/objects/ErrorInfo.h"
#include "platform/rtl/Exception.h"

namespace qz {

gmapi::DGMApplication& TGMCommand::App() const {
    if (!FGeoMedia) throw Exception("Das Kommando wurde nicht initialisiert");
    return *FGeoMedia;
}

HRESULT TGMCommand::FrameInitialize(IDispatch* theApplication, IDispatch*) {
    return ole::ComBoundary(FSource, [&]() -> HRESULT {
        // Settings are read before the query, so a settings failure leaves FGeoMedia unassigned.
        InitializeSettings();
        ole::ComPtr<gmapi::DGMApplication> app;
        // A null application gives E_POINTER with the same error text as a failed query, and
        // FGeoMedia keeps its previous value.
        const HRESULT hr =
            theApplication
                ? theApplication->QueryInterface(ole::IidOf<gmapi::DGMApplication>(), app.outVoid())
                : E_POINTER;
        if (FAILED(hr)) {
            ole::SetErrorText("Das Anwendungsobjekt bietet DGMApplication nicht an", FSource);
            return hr;
        }
        FGeoMedia = std::move(app);
        return S_OK;
    });
}

HRESULT TGMCommand::FrameCanEnable(VARIANT_BOOL* Value) {
    return ole::ComBoundary(FSource, [&]() -> HRESULT {
        if (!Value) return E_POINTER;
        *Value = CanEnableNow() ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    });
}

HRESULT TGMCommand::FrameActivate() {
    return ole::ComBoundary(FSource, [&] { ActivateCommand(); });
}

HRESULT TGMCommand::FrameTerminate() {
    return ole::ComBoundary(FSource, [&] {
        // The command's objects are released while App() still works. The application is then
        // dropped even if they were already gone.
        TerminateCommand();
        FGeoMedia.Reset();
    });
}

HRESULT TGMCommand::FrameDeactivate() {
    return ole::ComBoundary(FSource, [&] { DeactivateCommand(); });
}

HRESULT TGMCommand::FrameIsDone(VARIANT_BOOL* Value) {
    return ole::ComBoundary(FSource, [&]() -> HRESULT {
        if (!Value) return E_POINTER;
        *Value = IsDoneNow() ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    });
}

} // namespace qz
