/*
 * Declares the QZGMVevaDevev type library: its record, four IDispatch-derived command interfaces
 * and one CoClass record per command. Each record binds a name, a CLSID and the interface's kIid.
 * ProgID, CoClassHelpString and InterfaceHelpString derive their strings from a record's name
 * alone, so renaming a coclass changes all three.
 */
#pragma once
// The type library of QZGMVevaDevev: the four topology command interfaces (dual, members in
// the library's order) and their coclasses.
#include "platform/comserver/TypeLibraryRecord.h"
#include "platform/ole/objects/DispatchTable.h"

#include <string>

namespace QZGMVevaDevev_TLB {

constexpr GUID LIBID_QZGMVevaDevev = MakeGuid("{1ED66B5E-7A9B-4AEB-82A3-7AB2E2BB6E57}");
constexpr WORD QZGMVevaDevevMajorVersion = 1;
constexpr WORD QZGMVevaDevevMinorVersion = 0;

// The locale is written as 1033, the decimal form of the 0x409 used by QZGDO and QZExportShape.
constexpr qz::comserver::TypeLibraryRecord TypeLibrary{"QZGMVevaDevev",
                                                       LIBID_QZGMVevaDevev,
                                                       QZGMVevaDevevMajorVersion,
                                                       QZGMVevaDevevMinorVersion,
                                                       1033,
                                                       "QZGMVevaDevev Bibliothek"};

// IsDone 1, Activate 2, Initialize 4, Terminate 5 (3 is not used); no CanEnable.
struct IQZGMBuildLines : IDispatch {
    QZ_INTERFACE(IQZGMBuildLines, IDispatch, "{AEDF24CE-193B-45AB-A8A3-11503DD40C6E}");
    QZ_DISPATCH(IQZGMBuildLines);
    // Declaration order follows the dispatch order 1, 2, 4, 5, so the vtable has four slots and id
    // 3 has none.
    virtual HRESULT get_IsDone(VARIANT_BOOL* Value) = 0;
    virtual HRESULT Activate() = 0;
    virtual HRESULT Initialize(IDispatch* theApplication, IDispatch* theViewListeners) = 0;
    virtual HRESULT Terminate() = 0;

protected:
    ~IQZGMBuildLines() = default;
};

// The other three: the same members and CanEnable 6.
struct IQZGMBuildIntersections : IDispatch {
    QZ_INTERFACE(IQZGMBuildIntersections, IDispatch, "{9D2E6596-1D03-4B55-81AC-C41D5048C3D4}");
    QZ_DISPATCH(IQZGMBuildIntersections);
    virtual HRESULT get_IsDone(VARIANT_BOOL* Value) = 0;
    virtual HRESULT Activate() = 0;
    virtual HRESULT Initialize(IDispatch* theApplication, IDispatch* theViewListeners) = 0;
    virtual HRESULT Terminate() = 0;
    // CanEnable is declared last, so the first four vtable slots line up with IQZGMBuildLines and
    // CanEnable takes slot five.
    virtual HRESULT CanEnable(VARIANT_BOOL* Value) = 0;

protected:
    ~IQZGMBuildIntersections() = default;
};

struct IQZGMCaptureDifferences : IDispatch {
    QZ_INTERFACE(IQZGMCaptureDifferences, IDispatch, "{D598F9EB-E5CC-410E-AC00-64DD2179FD46}");
    QZ_DISPATCH(IQZGMCaptureDifferences);
    virtual HRESULT get_IsDone(VARIANT_BOOL* Value) = 0;
    virtual HRESULT Activate() = 0;
    virtual HRESULT Initialize(IDispatch* theApplication, IDispatch* theViewListeners) = 0;
    virtual HRESULT Terminate() = 0;
    virtual HRESULT CanEnable(VARIANT_BOOL* Value) = 0;

protected:
    ~IQZGMCaptureDifferences() = default;
};

struct IQZGMReducePoints : IDispatch {
    QZ_INTERFACE(IQZGMReducePoints, IDispatch, "{5DF7DA27-6DF6-4894-99EF-A4FD037C23AE}");
    QZ_DISPATCH(IQZGMReducePoints);
    virtual HRESULT get_IsDone(VARIANT_BOOL* Value) = 0;
    virtual HRESULT Activate() = 0;
    virtual HRESULT Initialize(IDispatch* theApplication, IDispatch* theViewListeners) = 0;
    virtual HRESULT Terminate() = 0;
    virtual HRESULT CanEnable(VARIANT_BOOL* Value) = 0;

protected:
    ~IQZGMReducePoints() = default;
};

// A coclass: its name (the ProgID is the library's name, "." and this), CLSID and default
// interface. Its help string is the name and " Objekt", its interface's "Dispatch-Schnittstelle
// fr " + name + "-Objekt" (InterfaceHelpString).
struct CoClass {
    // All three string helpers read this field, so it has to be non-null; every record below sets
    // it from a string literal.
    const char* name;
    CLSID clsid;
    IID defaultInterface;
};

constexpr CoClass QZGMBuildLines{"QZGMBuildLines", MakeGuid("{20F9359F-D01C-4F86-87CA-D4613CAF53F3}"),
                                 IQZGMBuildLines::kIid};
constexpr CoClass QZGMBuildIntersections{"QZGMBuildIntersections",
                                         MakeGuid("{4A006B3D-90F0-4924-88A5-75197D46BFAB}"),
                                         IQZGMBuildIntersections::kIid};
constexpr CoClass QZGMCaptureDifferences{"QZGMCaptureDifferences",
                                         MakeGuid("{89446B64-801A-4982-84CD-E371B317D49C}"),
                                         IQZGMCaptureDifferences::kIid};
constexpr CoClass QZGMReducePoints{"QZGMReducePoints", MakeGuid("{175F7B5C-6B45-4AFA-BD9A-9F46AA13AB47}"),
                                   IQZGMReducePoints::kIid};

// For QZGMBuildLines this gives "QZGMVevaDevev.QZGMBuildLines". The std::string wrapper is needed
// because two const char* values cannot be added.
inline std::string ProgID(const CoClass& coclass) {
    return std::string("QZGMVevaDevev.") + coclass.name;
}
// For QZGMReducePoints this gives "QZGMReducePoints Objekt".
inline std::string CoClassHelpString(const CoClass& coclass) {
    return std::string(coclass.name) + " Objekt";
}
// Builds the same text as GMOrvada_TLB::InterfaceHelpString but takes a CoClass; the two live in
// different namespaces, so neither hides the other. For QZGMCaptureDifferences it gives
// "Dispatch-Schnittstelle fr QZGMCaptureDifferences-Objekt".
inline std::string InterfaceHelpString(const CoClass& coclass) {
    return std::string("Dispatch-Schnittstelle fr ") + coclass.name + "-Objekt";
}

} // namespace QZGMVevaDevev_TLB
