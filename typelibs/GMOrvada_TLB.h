/*
 * Declares the GMOrvada type library: the record that identifies it, the CLSIDs of its command
 * coclasses and the interfaces those coclasses expose. Every interface derives from IDispatch.
 * Each gets its IID through QZ_INTERFACE and a dispatch-table accessor through QZ_DISPATCH. All of
 * them declare the same Initialize, CanEnable, Activate and Terminate members, with Initialize
 * taking the application and view-listener objects as IDispatch pointers. The geometry-difference
 * display also has Deactivate and an IsDone getter. InterfaceHelpString builds the help text that
 * ties an interface to its coclass.
 */
#pragma once
// The type library of GMOrvada.
#include "platform/comserver/TypeLibraryRecord.h"
#include "platform/ole/objects/DispatchTable.h"
#include "platform/ole/types/Unknown.h"

#include <string>
#include <string_view>

namespace GMOrvada_TLB {

// The record below pairs this LIBID with version 1.0, taken from the two WORDs that follow.
constexpr GUID LIBID_GMOrvada = MakeGuid("{DEE049E3-103F-11D3-9246-08001704E9DB}");
constexpr WORD GMOrvadaMajorVersion = 1;
constexpr WORD GMOrvadaMinorVersion = 0;

// The record holds the name, LIBID, version, locale and help string. The locale 1033 is the same
// value the other libraries write as 0x409. Unlike QZGDO's record, this one passes no reference
// array.
constexpr qz::comserver::TypeLibraryRecord TypeLibrary{
    "GMOrvada", LIBID_GMOrvada, GMOrvadaMajorVersion, GMOrvadaMinorVersion, 1033, "GMOrvada Bibliothek"};

// An interface's help string names its coclass, in the words of the topology library's.
inline std::string InterfaceHelpString(std::string_view coclass) {
    // Builds the text by plain concatenation, so an empty name gives an empty gap; for example
    // "OV_StartEdit" becomes "Dispatch-Schnittstelle fr OV_StartEdit-Objekt". The std::string copy
    // is needed because a string literal and a string_view cannot be added with operator+.
    return "Dispatch-Schnittstelle fr " + std::string(coclass) + "-Objekt";
}

// --- The editing commands and the geometry-difference display ---------------------------

// Start editing, save the edits, stop editing: Initialize 201, CanEnable 202, Activate 203,
// Terminate 204.
struct IOV_StartEdit : IDispatch {
    // QZ_INTERFACE binds the IID that coclass records read as kIid, and QZ_DISPATCH declares the
    // Dispatch() table accessor that a .cpp defines.
    QZ_INTERFACE(IOV_StartEdit, IDispatch, "{266E2587-5945-4ED4-BA8E-D71E76E9A91A}");
    QZ_DISPATCH(IOV_StartEdit);
    // Both arguments are typed only as IDispatch, so any richer interface of the application or
    // listeners has to be obtained by QueryInterface.
    virtual HRESULT Initialize(IDispatch* theApplication, IDispatch* theViewListeners) = 0;
    // The answer goes through the out-parameter as VARIANT_BOOL, that is VARIANT_TRUE (-1) or
    // VARIANT_FALSE (0), not as a C++ bool.
    virtual HRESULT CanEnable(VARIANT_BOOL* Value) = 0;
    virtual HRESULT Activate() = 0;
    virtual HRESULT Terminate() = 0;

protected:
    // The destructor is protected and non-virtual, so no caller can delete through an interface
    // pointer and the object's lifetime is left to Release.
    ~IOV_StartEdit() = default;
};

struct IOV_SaveEdits : IDispatch {
    QZ_INTERFACE(IOV_SaveEdits, IDispatch, "{65002C30-8C55-4E81-8BB8-FB1AB82D5BC3}");
    QZ_DISPATCH(IOV_SaveEdits);
    virtual HRESULT Initialize(IDispatch* theApplication, IDispatch* theViewListeners) = 0;
    virtual HRESULT CanEnable(VARIANT_BOOL* Value) = 0;
    virtual HRESULT Activate() = 0;
    virtual HRESULT Terminate() = 0;

protected:
    ~IOV_SaveEdits() = default;
};

struct IOV_StopEdit : IDispatch {
    QZ_INTERFACE(IOV_StopEdit, IDispatch, "{F7F803D8-6CCB-4A02-B648-C24A61552118}");
    QZ_DISPATCH(IOV_StopEdit);
    virtual HRESULT Initialize(IDispatch* theApplication, IDispatch* theViewListeners) = 0;
    virtual HRESULT CanEnable(VARIANT_BOOL* Value) = 0;
    virtual HRESULT Activate() = 0;
    virtual HRESULT Terminate() = 0;

protected:
    ~IOV_StopEdit() = default;
};

// The geometry-difference display: Deactivate 201, IsDone 202, Initialize 203, CanEnable 204,
// Activate 205, Terminate 206.
struct IOVGM_ZeigeDifferenz : IDispatch {
    QZ_INTERFACE(IOVGM_ZeigeDifferenz, IDispatch, "{D1C60AF6-B68E-481C-B3A9-D4AF6DF60D30}");
    QZ_DISPATCH(IOVGM_ZeigeDifferenz);
    // Declaration order fixes the vtable slots and differs from the dispatch ids listed above.
    // Initialize is first here but has id 203, and Deactivate is fifth but has id 201, so slot
    // positions and ids cannot be derived from one another.
    virtual HRESULT Initialize(IDispatch* theApplication, IDispatch* theViewListener) = 0;
    virtual HRESULT CanEnable(VARIANT_BOOL* Value) = 0;
    virtual HRESULT Activate() = 0;
    virtual HRESULT Terminate() = 0;
    virtual HRESULT Deactivate() = 0;
    // A property getter in the get_ convention, reporting IsDone through a VARIANT_BOOL
    // out-parameter.
    virtual HRESULT get_IsDone(VARIANT_BOOL* Value) = 0;

protected:
    ~IOVGM_ZeigeDifferenz() = default;
};

// Each CLSID names a creatable coclass and is distinct from the IID of the interface that coclass
// is asked for.
constexpr CLSID CLSID_OV_StartEdit = MakeGuid("{03E18024-9BAC-44AE-88FD-CA26470F206E}");
constexpr CLSID CLSID_OV_SaveEdits = MakeGuid("{4B308FC3-7A11-459A-AF79-CD7BEA94C0C0}");
constexpr CLSID CLSID_OV_StopEdit = MakeGuid("{E4F02EBC-CA4D-4593-B538-19E4BE37DA84}");
constexpr CLSID CLSID_OVGM_ZeigeDifferenz = MakeGuid("{C3E110ED-97CB-40B2-B789-9A039A85E321}");

// The commands that hand the selection or the open connections to the outside temporal
// application: attribute display, selection transfer, view management, time reference.
// Members in the library's order; dispatch ids 201 Initialize, 202 CanEnable, 203 Activate,
// 204 Terminate.
constexpr CLSID CLSID_OVGM_ZeigeAttribute = MakeGuid("{F5946136-9591-46BF-A00C-E5C9163D6826}");
// These are plain GUID constants that depend on nothing but MakeGuid, which is why they can
// precede the interfaces they belong with.
constexpr CLSID CLSID_OVGM_UebertrageAuswahl = MakeGuid("{B971050F-E21D-4DFF-8A25-28B2B7E564CC}");
constexpr CLSID CLSID_OVGM_ViewVerwaltung = MakeGuid("{9693A961-E22C-4E32-A6EE-F7AC2BD8AE8C}");
constexpr CLSID CLSID_OV_Zeitbezug = MakeGuid("{DDD9146F-48A1-42D3-BC7F-617A4A6498F1}");

// It adds only the four lifecycle members with the ids listed above. Its protected destructor
// keeps deletion with Release, as for the other interfaces.
struct IOVGM_ZeigeAttribute : IDispatch {
    QZ_INTERFACE(IOVGM_ZeigeAttribute, IDispatch, "{04873439-84E3-4DF7-88B3-4C2F588FF8BB}");
    QZ_DISPATCH(IOVGM_ZeigeAttribute);
    virtual HRESULT Initialize(IDispatch* theApplication, IDispatch* theViewListeners) = 0;
    virtual HRESULT CanEnable(VARIANT_BOOL* Value) = 0;
    virtual HRESULT Activate() = 0;
    virtual HRESULT Terminate() = 0;

protected:
    ~IOVGM_ZeigeAttribute() = default;
};

struct IOVGM_UebertrageAuswahl : IDispatch {
    QZ_INTERFACE(IOVGM_UebertrageAuswahl, IDispatch, "{B27A8E00-F699-43B7-B705-1C2B509C4BA9}");
    QZ_DISPATCH(IOVGM_UebertrageAuswahl);
    virtual HRESULT Initialize(IDispatch* theApplication, IDispatch* theViewListeners) = 0;
    virtual HRESULT CanEnable(VARIANT_BOOL* Value) = 0;
    virtual HRESULT Activate() = 0;
    virtual HRESULT Terminate() = 0;

protected:
    ~IOVGM_UebertrageAuswahl() = default;
};

struct IOVGM_ViewVerwaltung : IDispatch {
    QZ_INTERFACE(IOVGM_ViewVerwaltung, IDispatch, "{8F3F1A75-61E3-4030-9D00-F8FBFD6547F4}");
    QZ_DISPATCH(IOVGM_ViewVerwaltung);
    virtual HRESULT Initialize(IDispatch* theApplication, IDispatch* theViewListeners) = 0;
    virtual HRESULT CanEnable(VARIANT_BOOL* Value) = 0;
    virtual HRESULT Activate() = 0;
    virtual HRESULT Terminate() = 0;

protected:
    ~IOVGM_ViewVerwaltung() = default;
};

// The command's own interface; the outside component of the same name is qz::orvadaapi's.
struct IOV_Zeitbezug : IDispatch {
    QZ_INTERFACE(IOV_Zeitbezug, IDispatch, "{F2B2D162-A4A2-4070-9993-49ED77CA1C9D}");
    QZ_DISPATCH(IOV_Zeitbezug);
    virtual HRESULT Initialize(IDispatch* theApplication, IDispatch* theViewListeners) = 0;
    virtual HRESULT CanEnable(VARIANT_BOOL* Value) = 0;
    virtual HRESULT Activate() = 0;
    virtual HRESULT Terminate() = 0;

protected:
    ~IOV_Zeitbezug() = default;
};

// The get-selection and object-analysis commands: Initialize 201, CanEnable 202, Activate 203,
// Terminate 204.
constexpr CLSID CLSID_OVGM_HoleAuswahl = MakeGuid("{17607C9B-CE80-4501-BA08-449D5EEE054F}");
constexpr CLSID CLSID_OVGM_ObjektAnalyse = MakeGuid("{AF27A75E-CF1B-4F62-97F0-78A81C2B7A38}");

// It has the same four-member shape as the other command interfaces. A member appended at the end
// takes the next vtable slot, while inserting one shifts every later slot.
struct IOVGM_HoleAuswahl : IDispatch {
    QZ_INTERFACE(IOVGM_HoleAuswahl, IDispatch, "{1C074705-816A-45E5-BA14-2962098954D1}");
    QZ_DISPATCH(IOVGM_HoleAuswahl);
    virtual HRESULT Initialize(IDispatch* theApplication, IDispatch* theViewListeners) = 0;
    virtual HRESULT CanEnable(VARIANT_BOOL* Value) = 0;
    virtual HRESULT Activate() = 0;
    virtual HRESULT Terminate() = 0;

protected:
    ~IOVGM_HoleAuswahl() = default;
};

struct IOVGM_ObjektAnalyse : IDispatch {
    QZ_INTERFACE(IOVGM_ObjektAnalyse, IDispatch, "{8D023BF4-2ACC-42DD-976E-D96A4A997438}");
    QZ_DISPATCH(IOVGM_ObjektAnalyse);
    virtual HRESULT Initialize(IDispatch* theApplication, IDispatch* theViewListeners) = 0;
    virtual HRESULT CanEnable(VARIANT_BOOL* Value) = 0;
    virtual HRESULT Activate() = 0;
    virtual HRESULT Terminate() = 0;

protected:
    ~IOVGM_ObjektAnalyse() = default;
};

} // namespace GMOrvada_TLB
