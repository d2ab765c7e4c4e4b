#pragma once
// The frame of a page as an ActiveX control: the COM object that owns the page's form, answers
// the standard members by forwarding to the form, fires the form's notifications as events
// on the sinks advised at its connection point, and keeps every exception inside the
// member that raised it (a failure HRESULT with error info). The connection pages' own
// members (ConnectionType .. ValidateUserData) forward to the form as well.
#include "dialogs/OleFont.h"
#include "dialogs/PageInterfaces.h"
#include "platform/comserver/ComModule.h"
#include "platform/ole/ComObject.h"
#include "platform/ole/ConnectionPoint.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/UIResponder.h"

#include <string>
#include <string_view>

namespace qz {

// Members are declared without `override` on purpose: the interfaces differ in which
// standard members they carry, and a member an interface lacks is simply not called.
template <class Derived, class I, class Page>
class TActiveFormControl : public ole::ComObject<Derived, I, IConnectionPointContainer, ISupportErrorInfo>,
                           public comserver::ModuleObject {
public:
    TActiveFormControl(const IID& events, PageEventIds ids, std::string_view source)
        : ids_(ids), source_(source), eventsIid_(events) {
        points_.Add(events);
        form_ = vcl::CreateForm<Page>();
        BindEvents();
    }
    ~TActiveFormControl() {
        if (font_) font_->Untie();
        if (followed_) followed_->RemoveFollower(form_->Font);
        form_.reset();
    }

    Page& Form() const { return *form_; }

    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) { return points_.Find(riid, ppCP); }
    HRESULT EnumConnectionPoints(IEnumConnectionPoints** ppEnum) { return points_.Enum(ppEnum); }

    // ---- standard members
    HRESULT get_Visible(VARIANT_BOOL* v) {
        return Get(v, [&] { return Bool(form_->Visible()); });
    }
    HRESULT put_Visible(VARIANT_BOOL v) {
        return Do([&] { v != VARIANT_FALSE ? form_->Show() : form_->Hide(); });
    }
    HRESULT get_AutoScroll(VARIANT_BOOL* v) {
        return Get(v, [&] { return Bool(form_->AutoScroll); });
    }
    HRESULT put_AutoScroll(VARIANT_BOOL v) {
        return Do([&] { form_->AutoScroll = v != VARIANT_FALSE; });
    }
    HRESULT get_AutoSize(VARIANT_BOOL* v) {
        return Get(v, [&] { return Bool(form_->AutoSize); });
    }
    HRESULT put_AutoSize(VARIANT_BOOL v) {
        return Do([&] { form_->AutoSize = v != VARIANT_FALSE; });
    }
    HRESULT get_AxBorderStyle(LONG* v) {
        return Get(v, [&] { return borderStyle_; });
    }
    HRESULT put_AxBorderStyle(LONG v) {
        return Do([&] { borderStyle_ = v; });
    }
    HRESULT get_Caption(BSTR* v) {
        return Get(v, [&] { return ole::BstrFromUtf8(form_->Caption); });
    }
    HRESULT put_Caption(BSTR v) {
        return Do([&] { form_->Caption = ole::Utf8FromBstr(v); });
    }
    HRESULT get_Color(ULONG* v) {
        return Get(v, [&] { return static_cast<ULONG>(form_->Color); });
    }
    HRESULT put_Color(ULONG v) {
        return Do([&] { form_->Color = static_cast<vcl::TColor>(v); });
    }
    // The font object handed out is tied to the form's font.
    HRESULT get_Font(IDispatch** v) {
        return Get(v, [&] {
            if (!font_) font_ = ole::MakeComObject<TOleFont>(&form_->Font);
            IDispatch* d = static_cast<IFontDisp*>(font_.get());
            d->AddRef();
            return d;
        });
    }
    // Put copies the font's values; put by reference also follows its later changes.
    HRESULT put_Font(IDispatch* v) {
        return Do([&] { ole::OleCheck(TOleFont::CopyInto(v, form_->Font)); });
    }
    HRESULT putref_Font(IDispatch* v) {
        return Do([&] {
            ole::OleCheck(TOleFont::CopyInto(v, form_->Font));
            if (followed_) followed_->RemoveFollower(form_->Font);
            followed_ = nullptr;
            if (auto* ours = dynamic_cast<TOleFont*>(Query<IFontDisp>(v).get())) {
                followed_ = ours;
                ours->AddFollower(form_->Font);
            }
        });
    }
    HRESULT get_KeyPreview(VARIANT_BOOL* v) {
        return Get(v, [&] { return Bool(form_->KeyPreview); });
    }
    HRESULT put_KeyPreview(VARIANT_BOOL v) {
        return Do([&] { form_->KeyPreview = v != VARIANT_FALSE; });
    }
    HRESULT get_PixelsPerInch(LONG* v) {
        return Get(v, [&] { return static_cast<LONG>(form_->PixelsPerInch); });
    }
    HRESULT put_PixelsPerInch(LONG v) {
        return Do([&] { form_->PixelsPerInch = static_cast<int>(v); });
    }
    HRESULT get_PrintScale(LONG* v) {
        return Get(v, [&] { return printScale_; });
    }
    HRESULT put_PrintScale(LONG v) {
        return Do([&] { printScale_ = v; });
    }
    HRESULT get_Scaled(VARIANT_BOOL* v) {
        return Get(v, [&] { return Bool(form_->Scaled); });
    }
    HRESULT put_Scaled(VARIANT_BOOL v) {
        return Do([&] { form_->Scaled = v != VARIANT_FALSE; });
    }
    HRESULT get_Active(VARIANT_BOOL* v) {
        return Get(v, [&] { return Bool(vcl::UIResponder::Instance().ActiveForm() == form_.get()); });
    }
    HRESULT get_DropTarget(VARIANT_BOOL* v) {
        return Get(v, [&] { return Bool(dropTarget_); });
    }
    HRESULT put_DropTarget(VARIANT_BOOL v) {
        return Do([&] { dropTarget_ = v != VARIANT_FALSE; });
    }
    HRESULT get_HelpFile(BSTR* v) {
        return Get(v, [&] { return ole::BstrFromUtf8(helpFile_); });
    }
    HRESULT put_HelpFile(BSTR v) {
        return Do([&] { helpFile_ = ole::Utf8FromBstr(v); });
    }
    HRESULT get_ScreenSnap(VARIANT_BOOL* v) {
        return Get(v, [&] { return Bool(screenSnap_); });
    }
    HRESULT put_ScreenSnap(VARIANT_BOOL v) {
        return Do([&] { screenSnap_ = v != VARIANT_FALSE; });
    }
    HRESULT get_SnapBuffer(LONG* v) {
        return Get(v, [&] { return snapBuffer_; });
    }
    HRESULT put_SnapBuffer(LONG v) {
        return Do([&] { snapBuffer_ = v; });
    }
    HRESULT get_DoubleBuffered(VARIANT_BOOL* v) {
        return Get(v, [&] { return Bool(doubleBuffered_); });
    }
    HRESULT put_DoubleBuffered(VARIANT_BOOL v) {
        return Do([&] { doubleBuffered_ = v != VARIANT_FALSE; });
    }
    HRESULT get_AlignDisabled(VARIANT_BOOL* v) {
        return Get(v, [&] { return VARIANT_FALSE; });
    }
    HRESULT get_VisibleDockClientCount(LONG* v) {
        return Get(v, [&] { return LONG{0}; });
    }
    HRESULT get_Enabled(VARIANT_BOOL* v) {
        return Get(v, [&] { return Bool(form_->Enabled()); });
    }
    HRESULT put_Enabled(VARIANT_BOOL v) {
        return Do([&] { form_->SetEnabled(v != VARIANT_FALSE); });
    }
    HRESULT get_Cursor(SHORT* v) {
        return Get(v, [&] { return cursor_; });
    }
    HRESULT put_Cursor(SHORT v) {
        return Do([&] { cursor_ = v; });
    }

    // ---- the connection pages' members
    HRESULT get_ConnectionType(BSTR* v) {
        return Get(v, [&] { return ole::BstrFromUtf8(form_->ConnectionType()); });
    }
    HRESULT put_ConnectionType(BSTR v) {
        return Do([&] { form_->SetConnectionType(ole::Utf8FromBstr(v)); });
    }
    HRESULT get_AuxiliaryPath(BSTR* v) {
        return Get(v, [&] { return ole::BstrFromUtf8(form_->AuxiliaryPath()); });
    }
    HRESULT put_AuxiliaryPath(BSTR v) {
        return Do([&] { form_->SetAuxiliaryPath(ole::Utf8FromBstr(v)); });
    }
    HRESULT get_ConnectInfo(BSTR* v) {
        return Get(v, [&] { return ole::BstrFromUtf8(form_->ConnectInfo()); });
    }
    HRESULT put_ConnectInfo(BSTR v) {
        return Do([&] { form_->SetConnectInfo(ole::Utf8FromBstr(v)); });
    }
    HRESULT get_Location(BSTR* v) {
        return Get(v, [&] { return ole::BstrFromUtf8(form_->Location()); });
    }
    HRESULT put_Location(BSTR v) {
        return Do([&] { form_->SetLocation(ole::Utf8FromBstr(v)); });
    }
    HRESULT RestoreDefaults(BSTR, IDispatch*) {
        return Do([&] { form_->RestoreDefaults(); });
    }
    HRESULT StoreDefaults(BSTR, IDispatch*) {
        return Do([&] { form_->StoreDefaults(); });
    }
    HRESULT get_hWnd(LONG* v) {
        return Get(v, [&] { return static_cast<LONG>(form_->Handle()); });
    }
    HRESULT ValidateUserData(VARIANT_BOOL* IsValid) {
        if (!IsValid) return E_POINTER;
        return Do([&] { *IsValid = Bool(form_->ValidateUserData()); });
    }

protected:
    static VARIANT_BOOL Bool(bool on) { return on ? VARIANT_TRUE : VARIANT_FALSE; }
    template <class F> HRESULT Do(F&& body) { return ole::ComBoundary(source_, std::forward<F>(body)); }
    template <class T, class F> HRESULT Get(T* out, F&& value) {
        if (!out) return E_POINTER;
        return Do([&] { *out = value(); });
    }

private:
    template <class Q> static ole::ComPtr<Q> Query(IUnknown* p) {
        Q* q = nullptr;
        if (p && SUCCEEDED(p->QueryInterface(ole::IidOf<Q>(), reinterpret_cast<void**>(&q))))
            return ole::ComPtr<Q>::Attach(q);
        return nullptr;
    }
    void Fire(DISPID id) {
        if (ole::ConnectionPoint* p = points_.Get(eventsIid_)) p->Fire(id);
    }
    void BindEvents() {
        vcl::TCustomForm& f = *form_;
        f.OnActivate = [this](vcl::TComponent&) { Fire(ids_.OnActivate); };
        f.OnClick = [this](vcl::TComponent&) { Fire(ids_.OnClick); };
        f.OnCreate = [this](vcl::TComponent&) { Fire(ids_.OnCreate); };
        f.OnDblClick = [this](vcl::TComponent&) { Fire(ids_.OnDblClick); };
        f.OnDestroy = [this](vcl::TComponent&) { Fire(ids_.OnDestroy); };
        f.OnDeactivate = [this](vcl::TComponent&) { Fire(ids_.OnDeactivate); };
        f.OnPaint = [this](vcl::TComponent&) { Fire(ids_.OnPaint); };
        // The key goes to the sink by reference; what it hands back is the key the form goes on with.
        f.OnKeyPress = [this](vcl::TComponent&, char32_t& key) {
            ole::ConnectionPoint* p = points_.Get(eventsIid_);
            if (!p) return;
            SHORT k = static_cast<SHORT>(key);
            VARIANT arg;
            VariantInit(&arg);
            arg.vt = VT_BYREF | VT_I2;
            arg.piVal = &k;
            p->Fire(ids_.OnKeyPress, std::span<VARIANT>(&arg, 1));
            key = static_cast<char32_t>(static_cast<USHORT>(k));
        };
    }
    PageEventIds ids_;
    std::string source_;
    IID eventsIid_;
    ole::ConnectionPoints points_{static_cast<IConnectionPointContainer*>(this)};
    vcl::FormPtr<Page> form_;
    ole::ComPtr<TOleFont> font_;
    ole::ComPtr<TOleFont> followed_; // the font put by reference, whose changes the form follows
    LONG borderStyle_ = 0, printScale_ = 0, snapBuffer_ = 10;
    bool dropTarget_ = false, screenSnap_ = false, doubleBuffered_ = false;
    SHORT cursor_ = 0;
    std::string helpFile_;
};

} // namespace qz
