/*
 * Client calls travel through Get or Do into ComBoundary and from there to the owned form. Form
 * notifications travel the other way, through the handlers set in BindEvents and Fire, to the
 * single connection point registered for the events IID. Several standard properties (border
 * style, print scale, drop target, screen snap, snap buffer, double buffering, cursor, help file)
 * live only in this object's fields and never reach the form. The constructor must create the
 * connection point and the form before binding events. The destructor must detach the font objects
 * before the form goes.
 */
#pragma once
// The frame of a page as an ActiveX control: the COM object that owns the page's form, answers
// the standard members by forwarding to the form, fires the form's notifications as events
// on the sinks advised at its connection point, and keeps every exception inside the
// member that raised it (a failure HRESULT with error info). The connection pages' own
// members (ConnectionType .. ValidateUserData) forward to the form as well.
#include "dialogs/OleFont.h"
#include "dialogs/PageInterfaces.h"
#include "platform/comserver/ComModule.h"
#include "platform/ole/objects/ComObject.h"
#include "platform/ole/objects/ConnectionPoint.h"
#include "platform/vcl/forms/Forms.h"
#include "platform/vcl/forms/UIResponder.h"

#include <string>
#include <string_view>

namespace qz {

// Members are declared without `override` on purpose: the interfaces differ in which
// standard members they carry, and a member an interface lacks is simply not called.
template <class Derived, class I, class Page>
class TActiveFormControl : public ole::ComObject<Derived, I, IConnectionPointContainer, ISupportErrorInfo>,
                           public comserver::ModuleObject {
public:
    // Members are initialized in declaration order, so FPoints already holds this container when
    // the body adds the events connection point. The form must exist before BindEvents assigns its
    // handlers.
    TActiveFormControl(const IID& events, PageEventIds ids, std::string_view source)
        : FIds(ids), FSource(source), FEventsIid(events) {
        FPoints.Add(events);
        FForm = vcl::CreateForm<Page>();
        BindEvents();
    }
    // Both font links point at FForm->Font, since FFont was made from its address, so they are cut
    // first. The explicit reset then destroys the form while the font members are still alive.
    // Left to member order, those members would be destroyed before FForm.
    ~TActiveFormControl() {
        if (FFont) FFont->Untie();
        if (FFollowed) FFollowed->RemoveFollower(FForm->Font);
        FForm.reset();
    }

    // Dereferences without a check; FForm is set from the constructor until the destructor.
    Page& Form() const { return *FForm; }

    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) { return FPoints.Find(riid, ppCP); }
    HRESULT EnumConnectionPoints(IEnumConnectionPoints** ppEnum) { return FPoints.Enum(ppEnum); }

    // ---- standard members
    HRESULT get_Visible(VARIANT_BOOL* v) {
        return Get(v, [&] { return Bool(FForm->Visible()); });
    }
    HRESULT put_Visible(VARIANT_BOOL v) {
        // Any nonzero value shows the form, not only VARIANT_TRUE.
        return Do([&] { v != VARIANT_FALSE ? FForm->Show() : FForm->Hide(); });
    }
    HRESULT get_AutoScroll(VARIANT_BOOL* v) {
        return Get(v, [&] { return Bool(FForm->AutoScroll); });
    }
    HRESULT put_AutoScroll(VARIANT_BOOL v) {
        return Do([&] { FForm->AutoScroll = v != VARIANT_FALSE; });
    }
    HRESULT get_AutoSize(VARIANT_BOOL* v) {
        return Get(v, [&] { return Bool(FForm->AutoSize); });
    }
    HRESULT put_AutoSize(VARIANT_BOOL v) {
        return Do([&] { FForm->AutoSize = v != VARIANT_FALSE; });
    }
    HRESULT get_AxBorderStyle(LONG* v) {
        // Kept only in FBorderStyle; the form's look does not change.
        return Get(v, [&] { return FBorderStyle; });
    }
    HRESULT put_AxBorderStyle(LONG v) {
        return Do([&] { FBorderStyle = v; });
    }
    HRESULT get_Caption(BSTR* v) {
        return Get(v, [&] { return ole::BstrFromUtf8(FForm->Caption); });
    }
    HRESULT put_Caption(BSTR v) {
        return Do([&] { FForm->Caption = ole::Utf8FromBstr(v); });
    }
    HRESULT get_Color(ULONG* v) {
        // The colour's bits pass unchanged in both directions through the casts.
        return Get(v, [&] { return static_cast<ULONG>(FForm->Color); });
    }
    HRESULT put_Color(ULONG v) {
        return Do([&] { FForm->Color = static_cast<vcl::TColor>(v); });
    }
    // The font object handed out is tied to the form's font.
    HRESULT get_Font(IDispatch** v) {
        // The first call creates one TOleFont tied to the form's font; later calls hand out that
        // same object. The AddRef gives the caller its own reference while FFont keeps one.
        return Get(v, [&] {
            if (!FFont) FFont = ole::MakeComObject<TOleFont>(&FForm->Font);
            IDispatch* d = static_cast<IFontDisp*>(FFont.get());
            d->AddRef();
            return d;
        });
    }
    // Put copies the font's values; put by reference also follows its later changes.
    HRESULT put_Font(IDispatch* v) {
        // OleCheck raises a failing HRESULT from CopyInto, and Do turns it back into this member's
        // result with error info.
        return Do([&] { ole::OleCheck(TOleFont::CopyInto(v, FForm->Font)); });
    }
    HRESULT putref_Font(IDispatch* v) {
        return Do([&] {
            // The copy comes first, so if it fails the previously followed font stays attached.
            ole::OleCheck(TOleFont::CopyInto(v, FForm->Font));
            if (FFollowed) FFollowed->RemoveFollower(FForm->Font);
            FFollowed = nullptr;
            // Only a font that is one of this library's TOleFont objects is followed. Query gives
            // null for a null argument or a font without IFontDisp, and dynamic_cast gives null
            // for a foreign IFontDisp. In those cases the values are copied once and the form
            // follows nothing.
            if (auto* ours = dynamic_cast<TOleFont*>(Query<IFontDisp>(v).get())) {
                FFollowed = ours;
                ours->AddFollower(FForm->Font);
            }
        });
    }
    HRESULT get_KeyPreview(VARIANT_BOOL* v) {
        return Get(v, [&] { return Bool(FForm->KeyPreview); });
    }
    HRESULT put_KeyPreview(VARIANT_BOOL v) {
        return Do([&] { FForm->KeyPreview = v != VARIANT_FALSE; });
    }
    HRESULT get_PixelsPerInch(LONG* v) {
        return Get(v, [&] { return static_cast<LONG>(FForm->PixelsPerInch); });
    }
    HRESULT put_PixelsPerInch(LONG v) {
        return Do([&] { FForm->PixelsPerInch = static_cast<int>(v); });
    }
    HRESULT get_PrintScale(LONG* v) {
        return Get(v, [&] { return FPrintScale; });
    }
    HRESULT put_PrintScale(LONG v) {
        return Do([&] { FPrintScale = v; });
    }
    HRESULT get_Scaled(VARIANT_BOOL* v) {
        return Get(v, [&] { return Bool(FForm->Scaled); });
    }
    HRESULT put_Scaled(VARIANT_BOOL v) {
        return Do([&] { FForm->Scaled = v != VARIANT_FALSE; });
    }
    HRESULT get_Active(VARIANT_BOOL* v) {
        // True only while the responder reports this control's own form as the active one.
        return Get(v, [&] { return Bool(vcl::UIResponder::Instance().ActiveForm() == FForm.get()); });
    }
    HRESULT get_DropTarget(VARIANT_BOOL* v) {
        return Get(v, [&] { return Bool(FDropTarget); });
    }
    HRESULT put_DropTarget(VARIANT_BOOL v) {
        return Do([&] { FDropTarget = v != VARIANT_FALSE; });
    }
    HRESULT get_HelpFile(BSTR* v) {
        return Get(v, [&] { return ole::BstrFromUtf8(FHelpFile); });
    }
    HRESULT put_HelpFile(BSTR v) {
        return Do([&] { FHelpFile = ole::Utf8FromBstr(v); });
    }
    HRESULT get_ScreenSnap(VARIANT_BOOL* v) {
        return Get(v, [&] { return Bool(FScreenSnap); });
    }
    HRESULT put_ScreenSnap(VARIANT_BOOL v) {
        return Do([&] { FScreenSnap = v != VARIANT_FALSE; });
    }
    HRESULT get_SnapBuffer(LONG* v) {
        return Get(v, [&] { return FSnapBuffer; });
    }
    HRESULT put_SnapBuffer(LONG v) {
        return Do([&] { FSnapBuffer = v; });
    }
    HRESULT get_DoubleBuffered(VARIANT_BOOL* v) {
        return Get(v, [&] { return Bool(FDoubleBuffered); });
    }
    HRESULT put_DoubleBuffered(VARIANT_BOOL v) {
        return Do([&] { FDoubleBuffered = v != VARIANT_FALSE; });
    }
    HRESULT get_AlignDisabled(VARIANT_BOOL* v) {
        // Fixed answers; no field or form state stands behind them.
        return Get(v, [&] { return VARIANT_FALSE; });
    }
    HRESULT get_VisibleDockClientCount(LONG* v) {
        return Get(v, [&] { return LONG{0}; });
    }
    HRESULT get_Enabled(VARIANT_BOOL* v) {
        return Get(v, [&] { return Bool(FForm->Enabled()); });
    }
    HRESULT put_Enabled(VARIANT_BOOL v) {
        return Do([&] { FForm->SetEnabled(v != VARIANT_FALSE); });
    }
    HRESULT get_Cursor(SHORT* v) {
        return Get(v, [&] { return FCursor; });
    }
    HRESULT put_Cursor(SHORT v) {
        return Do([&] { FCursor = v; });
    }

    // ---- the connection pages' members
    HRESULT get_ConnectionType(BSTR* v) {
        return Get(v, [&] { return ole::BstrFromUtf8(FForm->ConnectionType()); });
    }
    HRESULT put_ConnectionType(BSTR v) {
        return Do([&] { FForm->SetConnectionType(ole::Utf8FromBstr(v)); });
    }
    HRESULT get_AuxiliaryPath(BSTR* v) {
        return Get(v, [&] { return ole::BstrFromUtf8(FForm->AuxiliaryPath()); });
    }
    HRESULT put_AuxiliaryPath(BSTR v) {
        return Do([&] { FForm->SetAuxiliaryPath(ole::Utf8FromBstr(v)); });
    }
    HRESULT get_ConnectInfo(BSTR* v) {
        return Get(v, [&] { return ole::BstrFromUtf8(FForm->ConnectInfo()); });
    }
    HRESULT put_ConnectInfo(BSTR v) {
        return Do([&] { FForm->SetConnectInfo(ole::Utf8FromBstr(v)); });
    }
    HRESULT get_Location(BSTR* v) {
        return Get(v, [&] { return ole::BstrFromUtf8(FForm->Location()); });
    }
    HRESULT put_Location(BSTR v) {
        return Do([&] { FForm->SetLocation(ole::Utf8FromBstr(v)); });
    }
    // Both arguments are ignored; the form uses its own defaults store.
    HRESULT RestoreDefaults(BSTR, IDispatch*) {
        return Do([&] { FForm->RestoreDefaults(); });
    }
    HRESULT StoreDefaults(BSTR, IDispatch*) {
        return Do([&] { FForm->StoreDefaults(); });
    }
    HRESULT get_hWnd(LONG* v) {
        return Get(v, [&] { return static_cast<LONG>(FForm->Handle()); });
    }
    HRESULT ValidateUserData(VARIANT_BOOL* IsValid) {
        // Checked before Do because the result is written inside the body rather than returned.
        if (!IsValid) return E_POINTER;
        return Do([&] { *IsValid = Bool(FForm->ValidateUserData()); });
    }

protected:
    // Maps to VARIANT_TRUE (-1) or VARIANT_FALSE (0), the only values COM clients expect for
    // VARIANT_BOOL.
    static VARIANT_BOOL Bool(bool on) { return on ? VARIANT_TRUE : VARIANT_FALSE; }
    // Every member passes through here, so an exception becomes a failure HRESULT with FSource
    // named in the error info.
    template <class F> HRESULT Do(F&& body) { return ole::ComBoundary(FSource, std::forward<F>(body)); }
    // A null out pointer gives E_POINTER before anything runs. Because *out is assigned only after
    // value() returns, a throwing getter leaves *out untouched.
    template <class T, class F> HRESULT Get(T* out, F&& value) {
        if (!out) return E_POINTER;
        return Do([&] { *out = value(); });
    }

private:
    // Attaches the reference QueryInterface already added, so no extra AddRef is made. Null p or a
    // refused interface yields an empty pointer.
    template <class Q> static ole::ComPtr<Q> Query(IUnknown* p) {
        Q* q = nullptr;
        if (p && SUCCEEDED(p->QueryInterface(ole::IidOf<Q>(), reinterpret_cast<void**>(&q))))
            return ole::ComPtr<Q>::Attach(q);
        return nullptr;
    }
    // Fires with no arguments. Without a connection point for FEventsIid it does nothing.
    void Fire(DISPID id) {
        if (ole::ConnectionPoint* p = FPoints.Get(FEventsIid)) p->Fire(id);
    }
    // The handlers capture this; they live in the form, which the destructor destroys before the
    // control itself goes.
    void BindEvents() {
        vcl::TCustomForm& f = *FForm;
        f.OnActivate = [this](vcl::TComponent&) { Fire(FIds.OnActivate); };
        f.OnClick = [this](vcl::TComponent&) { Fire(FIds.OnClick); };
        f.OnCreate = [this](vcl::TComponent&) { Fire(FIds.OnCreate); };
        f.OnDblClick = [this](vcl::TComponent&) { Fire(FIds.OnDblClick); };
        f.OnDestroy = [this](vcl::TComponent&) { Fire(FIds.OnDestroy); };
        f.OnDeactivate = [this](vcl::TComponent&) { Fire(FIds.OnDeactivate); };
        f.OnPaint = [this](vcl::TComponent&) { Fire(FIds.OnPaint); };
        // The key goes to the sink by reference; what it hands back is the key the form goes on with.
        f.OnKeyPress = [this](vcl::TComponent&, char32_t& key) {
            ole::ConnectionPoint* p = FPoints.Get(FEventsIid);
            // With no connection point the key is left exactly as typed.
            if (!p) return;
            // The key is narrowed to 16 bits, so code points above U+FFFF lose their high bits. A
            // sink's negative answer comes back through USHORT without sign extension: -1 becomes
            // 65535, not 0xFFFFFFFF.
            SHORT k = static_cast<SHORT>(key);
            VARIANT arg;
            VariantInit(&arg);
            // By-reference I2 pointing at the local k, so the sink can overwrite it. k outlives
            // the Fire call.
            arg.vt = VT_BYREF | VT_I2;
            arg.piVal = &k;
            p->Fire(FIds.OnKeyPress, std::span<VARIANT>(&arg, 1));
            key = static_cast<char32_t>(static_cast<USHORT>(k));
        };
    }
    PageEventIds FIds;
    std::string FSource;
    IID FEventsIid;
    ole::ConnectionPoints FPoints{static_cast<IConnectionPointContainer*>(this)};
    vcl::FormPtr<Page> FForm;
    ole::ComPtr<TOleFont> FFont;
    ole::ComPtr<TOleFont> FFollowed; // the font put by reference, whose changes the form follows
    LONG FBorderStyle = 0, FPrintScale = 0, FSnapBuffer = 10;
    bool FDropTarget = false, FScreenSnap = false, FDoubleBuffered = false;
    SHORT FCursor = 0;
    std::string FHelpFile;
};

} // namespace qz
