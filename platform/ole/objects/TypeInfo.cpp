// ITypeInfo and ITypeLib over copies of the descriptions (TypeDescription.h). A library owns
// its types' ITypeInfo objects, which count their references on the library, as OLE's own do;
// the structures they hand out live as long as they do, so the Release functions free nothing.
#include "platform/ole/objects/TypeDescription.h"

#include "platform/ole/activation/Activation.h"
#include "platform/ole/objects/TypeLibraryCatalogue.h"
#include "platform/ole/values/Bstr.h"

#include <atomic>
#include <memory>
#include <unordered_map>

namespace qz::ole {

namespace {

// Declared ahead of its definition because ImplType holds a shared pointer to it and TypeData in
// turn holds a vector of ImplType.
struct TypeData;
using TypeDataPtr = std::shared_ptr<const TypeData>;

// One entry of a type's implemented list: the description it refers to, with IMPLTYPEFLAG_ bits (0
// for an interface's base, IMPLTYPEFLAG_FDEFAULT for a coclass's default interface).
struct ImplType {
    TypeDataPtr type;
    INT flags;
};

// One type as its ITypeInfo describes it.
struct TypeData {
    TYPEKIND kind = TKIND_INTERFACE;
    std::string name;
    std::string helpString;
    GUID guid{};
    WORD flags = 0;
    // Copied from the dispatch table, so the descriptions stay valid after the table's owner is
    // gone; only invoke still calls into that code.
    std::vector<DispMemberInfo> members;
    InvokeFunction invoke = nullptr;
    // Position k here is the HREFTYPE that GetRefTypeOfImplType answers for index k and that
    // GetRefTypeInfo takes back.
    std::vector<ImplType> impl;
};

// Each call makes fresh TypeData for the type and, recursively, its whole base chain, so nothing
// is shared between calls. For GDatabase over IDispatch the result is a dispatch type whose
// impl[0] is IDispatch (TKIND_INTERFACE, FDISPATCHABLE), whose impl[0] is IUnknown (flags 0, no
// impl).
TypeDataPtr Describe(const InterfaceType& type, std::string helpString = {}) {
    auto d = std::make_shared<TypeData>();
    d->name = type.name;
    d->helpString = std::move(helpString);
    d->guid = type.iid;
    // A table is what makes the type a dual dispatch interface; without one there are no members
    // and no invoke, so Invoke answers DISP_E_MEMBERNOTFOUND.
    if (type.table) {
        d->kind = TKIND_DISPATCH;
        d->flags = TYPEFLAG_FDUAL | TYPEFLAG_FDISPATCHABLE;
        d->members = type.table->Members();
        d->invoke = type.invoke;
    } else {
        d->kind = TKIND_INTERFACE;
        d->flags = type.dispatchable ? TYPEFLAG_FDISPATCHABLE : 0;
    }
    if (type.base) d->impl.push_back({Describe(*type.base), 0});
    return d;
}

INVOKEKIND InvokeKindOf(DispKind kind) {
    switch (kind) {
    case DispKind::Method: return INVOKE_FUNC;
    case DispKind::PropertyGet: return INVOKE_PROPERTYGET;
    case DispKind::PropertyPut: return INVOKE_PROPERTYPUT;
    case DispKind::PropertyPutRef: return INVOKE_PROPERTYPUTREF;
    }
    // Reached only for a value outside the four enumerators.
    return INVOKE_FUNC;
}

// An empty text gives a null BSTR, so a type or library without a help string reports none.
BSTR BstrOrNull(const std::string& text) {
    return text.empty() ? nullptr : BstrFromUtf8(text);
}

class TTypeLib;

// FUNCDESC and the parameter descriptions it points to.
struct FuncStore {
    // The FUNCDESC points into params, and each [out] parameter's TYPEDESC points into pointees,
    // so neither vector may grow once the pointers are taken.
    FUNCDESC desc{};
    std::vector<ELEMDESC> params;
    std::vector<TYPEDESC> pointees; // what [out] parameters point to
};

// When lib is set, each reference counts on the library and the library owns this object; alone,
// it counts itself in refs_ and deletes itself.
class TTypeInfo final : public ITypeInfo {
public:
    // lib: the library that owns this type information, or null for one that stands alone.
    TTypeInfo(TypeDataPtr data, TTypeLib* lib, UINT index, WORD major, WORD minor, LCID lcid);

    const TypeData& Data() const { return *data_; }

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid != IID_IUnknown && riid != ITypeInfo::kIid) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        *ppv = static_cast<ITypeInfo*>(this);
        return S_OK;
    }
    ULONG AddRef() override;
    ULONG Release() override;

    // Hands out a pointer to its own TYPEATTR, valid as long as this object; ReleaseTypeAttr
    // therefore does nothing.
    HRESULT GetTypeAttr(TYPEATTR** ppTypeAttr) override {
        if (!ppTypeAttr) return E_INVALIDARG;
        *ppTypeAttr = &attr_;
        return S_OK;
    }
    HRESULT GetTypeComp(ITypeComp** ppTComp) override {
        if (ppTComp) *ppTComp = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetFuncDesc(UINT index, FUNCDESC** ppFuncDesc) override {
        if (!ppFuncDesc) return E_INVALIDARG;
        *ppFuncDesc = nullptr;
        if (index >= funcs_.size()) return TYPE_E_ELEMENTNOTFOUND;
        *ppFuncDesc = &funcs_[index].desc;
        return S_OK;
    }
    HRESULT GetVarDesc(UINT, VARDESC** ppVarDesc) override {
        if (!ppVarDesc) return E_INVALIDARG;
        *ppVarDesc = nullptr;
        return TYPE_E_ELEMENTNOTFOUND;
    }
    // Whenever cMaxNames is at least 1, exactly one name is written, and the caller frees the
    // BSTR; with cMaxNames 0 the member is still checked but pcNames stays 0.
    HRESULT GetNames(MEMBERID memid, BSTR* rgBstrNames, UINT cMaxNames, UINT* pcNames) override {
        if (!pcNames || (cMaxNames > 0 && !rgBstrNames)) return E_INVALIDARG;
        *pcNames = 0;
        const DispMemberInfo* m = Member(memid);
        if (!m) return TYPE_E_ELEMENTNOTFOUND;
        // Parameter names are not known: the member's name is the only one.
        if (cMaxNames > 0) {
            rgBstrNames[0] = BstrFromUtf8(m->name);
            *pcNames = 1;
        }
        return S_OK;
    }
    // The HREFTYPE is simply the index into impl, which GetRefTypeInfo indexes again.
    HRESULT GetRefTypeOfImplType(UINT index, HREFTYPE* pRefType) override {
        if (!pRefType) return E_INVALIDARG;
        if (index >= data_->impl.size()) return TYPE_E_ELEMENTNOTFOUND;
        *pRefType = index;
        return S_OK;
    }
    HRESULT GetImplTypeFlags(UINT index, INT* pImplTypeFlags) override {
        if (!pImplTypeFlags) return E_INVALIDARG;
        if (index >= data_->impl.size()) return TYPE_E_ELEMENTNOTFOUND;
        *pImplTypeFlags = data_->impl[index].flags;
        return S_OK;
    }
    // Only the first name, the member, is looked up, folded the same way byName_ was filled. Every
    // further name is a parameter name, which is never known: for {"Open","Name"} the result is
    // {Open's id, MEMBERID_NIL} and DISP_E_UNKNOWNNAME.
    HRESULT GetIDsOfNames(LPOLESTR* rgszNames, UINT cNames, MEMBERID* pMemId) override {
        if (!rgszNames || !pMemId) return E_INVALIDARG;
        // Nothing to look up, so the call succeeds without writing pMemId.
        if (cNames == 0) return S_OK;
        HRESULT hr = S_OK;
        const auto found = rgszNames[0] ? byName_.find(detail::FoldName(rgszNames[0])) : byName_.end();
        pMemId[0] = found == byName_.end() ? MEMBERID_NIL : found->second;
        if (found == byName_.end()) hr = DISP_E_UNKNOWNNAME;
        for (UINT i = 1; i < cNames; ++i) {
            pMemId[i] = MEMBERID_NIL;
            hr = DISP_E_UNKNOWNNAME;
        }
        return hr;
    }
    // Forwards to the interface's own dispatch table, which casts pvInstance to the interface; the
    // caller must pass an instance of that interface.
    HRESULT Invoke(void* pvInstance, MEMBERID memid, WORD wFlags, DISPPARAMS* pDispParams,
                   VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) override {
        if (!pvInstance) return E_INVALIDARG;
        if (!data_->invoke) return DISP_E_MEMBERNOTFOUND;
        return data_->invoke(pvInstance, memid, wFlags, pDispParams, pVarResult, pExcepInfo, puArgErr);
    }
    // MEMBERID_NIL documents the type itself (name and help string); a member gives only its name,
    // as member help strings are not kept.
    HRESULT GetDocumentation(MEMBERID memid, BSTR* pBstrName, BSTR* pBstrDocString, DWORD* pdwHelpContext,
                             BSTR* pBstrHelpFile) override {
        std::string name;
        std::string doc;
        if (memid == MEMBERID_NIL) {
            name = data_->name;
            doc = data_->helpString;
        } else if (const DispMemberInfo* m = Member(memid)) {
            name = m->name;
        } else {
            return TYPE_E_ELEMENTNOTFOUND;
        }
        if (pBstrName) *pBstrName = BstrFromUtf8(name);
        if (pBstrDocString) *pBstrDocString = BstrOrNull(doc);
        if (pdwHelpContext) *pdwHelpContext = 0;
        if (pBstrHelpFile) *pBstrHelpFile = nullptr;
        return S_OK;
    }
    HRESULT GetDllEntry(MEMBERID, INVOKEKIND, BSTR* pBstrDllName, BSTR* pBstrName, WORD* pwOrdinal) override {
        if (pBstrDllName) *pBstrDllName = nullptr;
        if (pBstrName) *pBstrName = nullptr;
        if (pwOrdinal) *pwOrdinal = 0;
        return TYPE_E_BADMODULEKIND;
    }
    HRESULT GetRefTypeInfo(HREFTYPE hRefType, ITypeInfo** ppTInfo) override;
    HRESULT AddressOfMember(MEMBERID, INVOKEKIND, void** ppv) override {
        if (ppv) *ppv = nullptr;
        return TYPE_E_BADMODULEKIND;
    }
    // Only a coclass can create: its GUID is the CLSID handed to in-process activation.
    HRESULT CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObj) override {
        if (!ppvObj) return E_INVALIDARG;
        *ppvObj = nullptr;
        if (data_->kind != TKIND_COCLASS) return TYPE_E_WRONGTYPEKIND;
        return CoCreateInstance(data_->guid, pUnkOuter, CLSCTX_INPROC_SERVER, riid, ppvObj);
    }
    HRESULT GetMops(MEMBERID, BSTR* pBstrMops) override {
        if (!pBstrMops) return E_INVALIDARG;
        *pBstrMops = nullptr;
        return S_OK;
    }
    HRESULT GetContainingTypeLib(ITypeLib** ppTLib, UINT* pIndex) override;
    void ReleaseTypeAttr(TYPEATTR*) override {}
    void ReleaseFuncDesc(FUNCDESC*) override {}
    void ReleaseVarDesc(VARDESC*) override {}

private:
    // Linear search; with duplicate ids the first member in table order wins.
    const DispMemberInfo* Member(MEMBERID memid) const {
        for (const DispMemberInfo& m : data_->members)
            if (m.id == memid) return &m;
        return nullptr;
    }

    TypeDataPtr data_;
    // Not owned; set by TTypeLib's constructor to the library that holds this object in types_.
    TTypeLib* lib_;
    UINT index_;
    std::atomic<ULONG> refs_{0}; // standing alone only
    TYPEATTR attr_{};
    // One entry per member in table order, so GetFuncDesc index i describes data_->members[i].
    std::vector<FuncStore> funcs_;
    // Keys are folded UTF-16 names, so lookups do not depend on the caller's spelling beyond what
    // FoldName folds.
    std::unordered_map<std::string, MEMBERID> byName_;
};

// Owns every TTypeInfo it lists; those forward their counts here, so the library, and with it
// every type, lives while any of them is referenced.
class TTypeLib final : public ITypeLib {
public:
    TTypeLib(const TypeLibraryRecord& record, const std::vector<TypeDataPtr>& types)
        : name_(record.name), helpString_(record.helpString) {
        attr_.guid = record.libid;
        attr_.lcid = record.locale;
        // Chosen from the pointer size of the running build: 8 gives SYS_WIN64.
        attr_.syskind = sizeof(void*) == 8 ? SYS_WIN64 : SYS_WIN32;
        attr_.wMajorVerNum = record.majorVersion;
        attr_.wMinorVerNum = record.minorVersion;
        attr_.wLibFlags = 0;
        // unique_ptr keeps each TTypeInfo at a fixed address while the vector grows, since raw
        // pointers to them are handed out; index is the position it will take, so
        // GetContainingTypeLib reports it.
        for (const TypeDataPtr& t : types)
            types_.push_back(std::make_unique<TTypeInfo>(t, this, UINT(types_.size()), record.majorVersion,
                                                         record.minorVersion, record.locale));
    }

    // An own type by GUID, or null.
    TTypeInfo* Find(REFGUID guid) const {
        // The first type with that GUID; MakeTypeLibrary never lists a GUID twice.
        for (const auto& t : types_)
            if (t->Data().guid == guid) return t.get();
        return nullptr;
    }

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid != IID_IUnknown && riid != ITypeLib::kIid) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        *ppv = static_cast<ITypeLib*>(this);
        return S_OK;
    }
    // Also the count for every TTypeInfo it owns.
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

    UINT GetTypeInfoCount() override { return UINT(types_.size()); }
    HRESULT GetTypeInfo(UINT index, ITypeInfo** ppTInfo) override {
        if (!ppTInfo) return E_INVALIDARG;
        *ppTInfo = nullptr;
        if (index >= types_.size()) return TYPE_E_ELEMENTNOTFOUND;
        // Counts on the library through the type's AddRef.
        types_[index]->AddRef();
        *ppTInfo = types_[index].get();
        return S_OK;
    }
    HRESULT GetTypeInfoType(UINT index, TYPEKIND* pTKind) override {
        if (!pTKind) return E_INVALIDARG;
        if (index >= types_.size()) return TYPE_E_ELEMENTNOTFOUND;
        *pTKind = types_[index]->Data().kind;
        return S_OK;
    }
    HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** ppTinfo) override {
        if (!ppTinfo) return E_INVALIDARG;
        *ppTinfo = nullptr;
        TTypeInfo* t = Find(guid);
        if (!t) return TYPE_E_ELEMENTNOTFOUND;
        t->AddRef();
        *ppTinfo = t;
        return S_OK;
    }
    HRESULT GetLibAttr(TLIBATTR** ppTLibAttr) override {
        if (!ppTLibAttr) return E_INVALIDARG;
        *ppTLibAttr = &attr_;
        return S_OK;
    }
    HRESULT GetTypeComp(ITypeComp** ppTComp) override {
        if (ppTComp) *ppTComp = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetDocumentation(INT index, BSTR* pBstrName, BSTR* pBstrDocString, DWORD* pdwHelpContext,
                             BSTR* pBstrHelpFile) override {
        // -1 describes the library; any other index defers to that type with MEMBERID_NIL, giving
        // its name and help string.
        if (index == -1) {
            if (pBstrName) *pBstrName = BstrFromUtf8(name_);
            if (pBstrDocString) *pBstrDocString = BstrOrNull(helpString_);
            if (pdwHelpContext) *pdwHelpContext = 0;
            if (pBstrHelpFile) *pBstrHelpFile = nullptr;
            return S_OK;
        }
        if (index < 0 || std::size_t(index) >= types_.size()) return TYPE_E_ELEMENTNOTFOUND;
        return types_[std::size_t(index)]->GetDocumentation(MEMBERID_NIL, pBstrName, pBstrDocString,
                                                            pdwHelpContext, pBstrHelpFile);
    }
    HRESULT IsName(LPOLESTR, ULONG, BOOL* pfName) override {
        if (pfName) *pfName = 0;
        return E_NOTIMPL;
    }
    HRESULT FindName(LPOLESTR, ULONG, ITypeInfo**, MEMBERID*, USHORT* pcFound) override {
        if (pcFound) *pcFound = 0;
        return E_NOTIMPL;
    }
    void ReleaseTLibAttr(TLIBATTR*) override {}

private:
    std::string name_;
    std::string helpString_;
    TLIBATTR attr_{};
    std::vector<std::unique_ptr<TTypeInfo>> types_;
    std::atomic<ULONG> refs_{0};
};

// Builds every FUNCDESC once, so GetFuncDesc can hand out pointers into funcs_.
TTypeInfo::TTypeInfo(TypeDataPtr data, TTypeLib* lib, UINT index, WORD major, WORD minor, LCID lcid)
    : data_(std::move(data)), lib_(lib), index_(index) {
    const TypeData& d = *data_;
    // Sized before the loop so the FuncStore addresses, and the pointers set into them below, stay
    // fixed.
    funcs_.resize(d.members.size());
    for (std::size_t i = 0; i < d.members.size(); ++i) {
        const DispMemberInfo& m = d.members[i];
        FuncStore& f = funcs_[i];
        const std::vector<DispParam>& params = m.signature.params;
        f.params.resize(params.size());
        f.pointees.resize(params.size());
        SHORT optional = 0;
        for (std::size_t k = 0; k < params.size(); ++k) {
            const DispParam& p = params[k];
            ELEMDESC& e = f.params[k];
            // An [out] parameter is described as VT_PTR to its own type, e.g. an [out] VT_BSTR
            // becomes VT_PTR with lptdesc pointing at a VT_BSTR entry.
            if (p.out) {
                f.pointees[k].vt = p.vt;
                e.tdesc.vt = VT_PTR;
                e.tdesc.lptdesc = &f.pointees[k];
            } else {
                e.tdesc.vt = p.vt;
            }
            e.paramdesc.pparamdescex = nullptr;
            // An [in, out, optional] parameter gives 0x1 | 0x2 | 0x10 = 0x13.
            e.paramdesc.wParamFlags = USHORT((p.in ? PARAMFLAG_FIN : 0) | (p.out ? PARAMFLAG_FOUT : 0) |
                                             (p.optional ? PARAMFLAG_FOPT : 0));
            if (p.optional) ++optional;
        }
        f.desc.memid = m.id;
        f.desc.lprgscode = nullptr;
        // A member without parameters gets a null array rather than a pointer into an empty
        // vector.
        f.desc.lprgelemdescParam = f.params.empty() ? nullptr : f.params.data();
        f.desc.funckind = FUNC_DISPATCH;
        f.desc.invkind = InvokeKindOf(m.kind);
        f.desc.callconv = CC_STDCALL;
        f.desc.cParams = SHORT(params.size());
        f.desc.cParamsOpt = optional;
        f.desc.oVft = 0;
        f.desc.cScodes = 0;
        // A member whose result is VT_EMPTY returns nothing and is described as VT_VOID.
        f.desc.elemdescFunc.tdesc.vt = m.signature.result == VT_EMPTY ? VARTYPE(VT_VOID) : m.signature.result;
        f.desc.wFuncFlags = 0;
        byName_.emplace(detail::FoldName(Utf8ToUtf16(m.name)), m.id); // the first of a name, as the table
    }
    attr_.guid = d.guid;
    attr_.lcid = lcid;
    attr_.memidConstructor = MEMBERID_NIL;
    attr_.memidDestructor = MEMBERID_NIL;
    // Instances are described as pointer-sized, aligned as a pointer below.
    attr_.cbSizeInstance = sizeof(void*);
    attr_.typekind = d.kind;
    attr_.cFuncs = WORD(funcs_.size());
    attr_.cImplTypes = WORD(d.impl.size());
    // A dispatch interface is called through IDispatch's seven entries.
    attr_.cbSizeVft = d.kind == TKIND_DISPATCH ? WORD(7 * sizeof(void*)) : 0;
    attr_.cbAlignment = alignof(void*);
    attr_.wTypeFlags = d.flags;
    attr_.wMajorVerNum = major;
    attr_.wMinorVerNum = minor;
    attr_.tdescAlias.vt = VT_EMPTY;
}

// Counts on the owning library when there is one, so every type of a library shares one count.
ULONG TTypeInfo::AddRef() {
    return lib_ ? lib_->AddRef() : ++refs_;
}

ULONG TTypeInfo::Release() {
    if (lib_) return lib_->Release();
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
}

// Resolves an implemented type in three steps, always answering S_OK with a counted reference once
// the index is valid.
HRESULT TTypeInfo::GetRefTypeInfo(HREFTYPE hRefType, ITypeInfo** ppTInfo) {
    if (!ppTInfo) return E_INVALIDARG;
    *ppTInfo = nullptr;
    // hRefType is the impl index that GetRefTypeOfImplType answered.
    if (hRefType >= data_->impl.size()) return TYPE_E_ELEMENTNOTFOUND;
    const TypeDataPtr& ref = data_->impl[hRefType].type;
    // The library's own type, else the one of a library the process knows (an imported
    // library such as GDO's), else one standing alone.
    if (lib_) {
        if (TTypeInfo* own = lib_->Find(ref->guid)) {
            own->AddRef();
            *ppTInfo = own;
            return S_OK;
        }
    }
    // FindTypeInfo already answers a counted reference; Detach hands it to the caller without
    // another AddRef.
    if (ComPtr<ITypeInfo> known = FindTypeInfo(ref->guid)) {
        *ppTInfo = known.Detach();
        return S_OK;
    }
    // A last resort built from the copy already held in impl: it counts itself, and this first
    // AddRef is the caller's reference.
    auto* alone = new TTypeInfo(ref, nullptr, 0, 0, 0, 0);
    alone->AddRef();
    *ppTInfo = alone;
    return S_OK;
}

HRESULT TTypeInfo::GetContainingTypeLib(ITypeLib** ppTLib, UINT* pIndex) {
    if (!ppTLib) return E_INVALIDARG;
    *ppTLib = nullptr;
    // A standalone type answers this, as MakeStandaloneTypeInfo's declaration states.
    if (!lib_) return TYPE_E_LIBNOTREGISTERED;
    lib_->AddRef();
    *ppTLib = lib_;
    if (pIndex) *pIndex = index_;
    return S_OK;
}

} // namespace

// Order decides each type's index: interfaces A, B and a coclass C whose default interface is D
// give A=0, B=1, D=2, C=3.
ComPtr<ITypeLib> MakeTypeLibrary(const TypeLibraryRecord& record,
                                 const std::vector<InterfaceEntry>& interfaces,
                                 const std::vector<CoClassType>& coclasses) {
    std::vector<TypeDataPtr> types;
    // Types are told apart only by GUID, so a GUID already present is never added again.
    auto findType = [&types](REFGUID guid) -> TypeDataPtr {
        for (const TypeDataPtr& t : types)
            if (t->guid == guid) return t;
        return nullptr;
    };
    // Null entries are skipped; an interface listed twice keeps its first help string.
    for (const InterfaceEntry& e : interfaces)
        if (e.type && !findType(e.type->iid)) types.push_back(Describe(*e.type, e.helpString));
    // Runs before any coclass is added, so the findType below finds each default interface.
    for (const CoClassType& c : coclasses)
        if (c.defaultInterface && !findType(c.defaultInterface->iid))
            types.push_back(Describe(*c.defaultInterface));
    for (const CoClassType& c : coclasses) {
        // A CLSID equal to a GUID already listed is skipped, coclass or interface alike.
        if (findType(c.clsid)) continue;
        auto d = std::make_shared<TypeData>();
        d->kind = TKIND_COCLASS;
        d->name = c.name;
        d->helpString = c.helpString;
        d->guid = c.clsid;
        d->flags = c.flags;
        // Shares the interface's description with the library's own entry, so GetRefTypeInfo on
        // the coclass finds that entry through Find.
        if (c.defaultInterface) d->impl.push_back({findType(c.defaultInterface->iid), IMPLTYPEFLAG_FDEFAULT});
        types.push_back(std::move(d));
    }
    return ComPtr<ITypeLib>(new TTypeLib(record, types));
}

// A type described on its own, with no library and version 0.0, which counts its own references.
ComPtr<ITypeInfo> MakeStandaloneTypeInfo(const InterfaceType& type) {
    return ComPtr<ITypeInfo>(new TTypeInfo(Describe(type), nullptr, 0, 0, 0, 0));
}

} // namespace qz::ole
