#pragma once
// The type library of the form test commands: a command that asks through a modal form and
// one that opens a modeless tool window, both in the temporal-product layout.
#include "platform/comserver/TypeLibraryRecord.h"
#include "platform/ole/objects/DispatchTable.h"

namespace qz::e2e {

constexpr comserver::TypeLibraryRecord kFormsTypeLibrary{
    "QZE2EForms", MakeGuid("{3E7A1C52-8D40-4B69-9F13-2C6B8A0D5E70}"), 1, 0, 1033, "QZE2EForms Bibliothek"};

// Activate shows the modal form "Eingabe" twice and reports each result as a status text.
struct IQZE2EAsk : IDispatch {
    QZ_INTERFACE(IQZE2EAsk, IDispatch, "{3E7A1C52-8D40-4B69-9F13-2C6B8A0D5E71}");
    QZ_DISPATCH(IQZE2EAsk);
    virtual HRESULT Initialize(IDispatch* theApplication, IDispatch* theViewListeners) = 0;
    virtual HRESULT CanEnable(VARIANT_BOOL* Value) = 0;
    virtual HRESULT Activate() = 0;
    virtual HRESULT Terminate() = 0;

protected:
    ~IQZE2EAsk() = default;
};

// Activate shows the tool window "Werkzeug": its button asks "<text> zeigen?" and on Yes reports
// the edit's text, its check
// box enables and disables the asking command, its close button hides it, its file button
// asks for a file to save to and reports it.
struct IQZE2ETool : IDispatch {
    QZ_INTERFACE(IQZE2ETool, IDispatch, "{3E7A1C52-8D40-4B69-9F13-2C6B8A0D5E72}");
    QZ_DISPATCH(IQZE2ETool);
    virtual HRESULT Initialize(IDispatch* theApplication, IDispatch* theViewListeners) = 0;
    virtual HRESULT CanEnable(VARIANT_BOOL* Value) = 0;
    virtual HRESULT Activate() = 0;
    virtual HRESULT Terminate() = 0;

protected:
    ~IQZE2ETool() = default;
};

constexpr CLSID kAskClsid = MakeGuid("{3E7A1C52-8D40-4B69-9F13-2C6B8A0D5E81}");
constexpr CLSID kToolClsid = MakeGuid("{3E7A1C52-8D40-4B69-9F13-2C6B8A0D5E82}");

} // namespace qz::e2e
