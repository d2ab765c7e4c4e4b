/*
 * Implements the host's application object. Most calls only add a line to the shared journal, and
 * the status text and working flag are also kept for the host's own getters. It holds at most one
 * document and one active window. Opening a map or data window needs a document and replaces the
 * active window, and CloseDocument drops both. Each DGMApplication method body runs through Call,
 * which hands it to HostCall under kSource. Events reach sinks through the IGMApplicationEvents
 * connection point registered in the constructor.
 */
#include "host/application/Application.h"

#include "host/application/HostClasses.h"

#include <charconv>

namespace qz::host {

namespace {
constexpr const char* kSource = "GeoMedia.Application";
} // namespace

TGMApplication::TGMApplication(std::shared_ptr<HostJournal> journal)
    : journal_(std::move(journal)), points_(static_cast<IConnectionPointContainer*>(this)) {
    points_.Add(gmapi::IGMApplicationEvents::kIid);
}

template <class F> HRESULT TGMApplication::Call(F&& body) {
    return HostCall(kSource, std::forward<F>(body));
}

TGMDocument& TGMApplication::OpenDocument() {
    // Later calls return the same document until CloseDocument.
    if (!document_) document_ = ole::MakeComObject<TGMDocument>(journal_);
    return *document_;
}

void TGMApplication::CloseDocument() {
    activeWindow_.Reset();
    // Both are released, and the next OpenDocument makes a new document.
    document_.Reset();
}

ole::ComPtr<TMapWindow> TGMApplication::OpenMapWindow() {
    if (!document_) throw Exception("a map window needs a document");
    auto window =
        ole::MakeComObject<TMapWindow>(ole::MakeComObject<TMapView>(journal_, document_->SelectSet()));
    // Stored as IDispatch through the DGMMapWindow base, and get_ActiveWindow hands out that
    // interface.
    activeWindow_ = ole::ComPtr<IDispatch>(static_cast<gmapi::DGMMapWindow*>(window.get()));
    return window;
}

ole::ComPtr<TDataWindow> TGMApplication::OpenDataWindow(std::string name,
                                                        ole::ComPtr<gdo::GRecordset> recordset) {
    if (!document_) throw Exception("a data window needs a document");
    auto window = ole::MakeComObject<TDataWindow>(
        ole::MakeComObject<TDataView>(journal_, std::move(name), std::move(recordset)));
    activeWindow_ = ole::ComPtr<IDispatch>(static_cast<gmapi::DGMDataWindow*>(window.get()));
    return window;
}

HRESULT TGMApplication::FireEvent(DISPID dispid, std::span<VARIANT> args) {
    ole::ConnectionPoint* point = points_.Get(gmapi::IGMApplicationEvents::kIid);
    // Returns E_FAIL when no point is registered for the interface.
    return point ? point->Fire(dispid, args) : E_FAIL;
}

HRESULT TGMApplication::get_Document(IDispatch** document) {
    return Call([&] { HandOut(document_, document); });
}
HRESULT TGMApplication::get_Left(LONG* value) {
    return Call([&] { HandOutValue(left_, value); });
}
HRESULT TGMApplication::get_Top(LONG* value) {
    return Call([&] { HandOutValue(top_, value); });
}
HRESULT TGMApplication::get_ActiveWindow(IDispatch** window) {
    return Call([&] { HandOut(activeWindow_, window); });
}
HRESULT TGMApplication::raw_SetStatusText(BSTR text, LONG) {
    return Call([&] {
        status_ = ole::Utf8FromBstr(text);
        // An empty text is journaled as a cleared status.
        journal_->Add(status_.empty() ? "status cleared" : "status: " + status_);
    });
}
HRESULT TGMApplication::raw_CreateService(BSTR progId, IDispatch** service) {
    return Call([&] {
        const std::string name = ole::Utf8FromBstr(progId);
        ole::ComPtr<IDispatch> object = CreateHostObject(name, journal_);
        // An unknown prog id gives a null object, which becomes an exception naming the id.
        if (!object) throw Exception("the host has no object \"" + name + "\"");
        HandOut(object, service);
    });
}
HRESULT TGMApplication::get_hWnd(LONG* handle) {
    return Call([&] { HandOutValue(hWnd_, handle); });
}
HRESULT TGMApplication::get_Working(VARIANT_BOOL* value) {
    return Call([&] { HandOutValue(AsVariantBool(working_), value); });
}
HRESULT TGMApplication::put_Working(VARIANT_BOOL value) {
    return Call([&] {
        working_ = value != VARIANT_FALSE;
        journal_->Add(std::string("working = ") + (working_ ? "True" : "False") + " (28)");
    });
}
HRESULT TGMApplication::raw_BeginWork() {
    return Call([&] { journal_->Add("begin work (29)"); });
}
HRESULT TGMApplication::raw_EndWork() {
    return Call([&] { journal_->Add("end work (31)"); });
}
HRESULT TGMApplication::raw_Idle() {
    return Call([&] {
        // Each pass is journaled. With a limit set, the first pass starts the clock, and every
        // pass from the limit on throws; the limit text is journaled only once. With 1500 ms,
        // passes within 1.5 s return and a later one fails with "wait limit of 1.5 s reached".
        journal_->AddIdle();
        if (!waitLimit_) return;
        const auto now = std::chrono::steady_clock::now();
        // firstWait_ is set only here and never reset, so the clock runs from the first Idle
        // across all later waits.
        if (!firstWait_) firstWait_ = now;
        if (now - *firstWait_ < *waitLimit_) return;
        char seconds[32];
        // Milliseconds become seconds in to_chars' shortest form, so 2000 ms gives 2.
        const auto end = std::to_chars(seconds, seconds + sizeof seconds,
                                       static_cast<double>(waitLimit_->count()) / 1000.0);
        const std::string text =
            "the host stopped waiting (wait limit of " + std::string(seconds, end.ptr) + " s reached)";
        if (!waitLimitReported_) journal_->Add(text);
        waitLimitReported_ = true;
        throw Exception(text);
    });
}
HRESULT TGMApplication::raw_ProgressBegin() {
    return Call([&] { journal_->Add("progress begin (32)"); });
}
HRESULT TGMApplication::raw_ProgressRange(LONG minimum, LONG maximum) {
    return Call([&] {
        journal_->Add("progress range " + std::to_string(minimum) + ".." + std::to_string(maximum) + " (33)");
    });
}
HRESULT TGMApplication::raw_ProgressPosition(LONG position) {
    return Call([&] { journal_->Add("progress " + std::to_string(position) + " (34)"); });
}
HRESULT TGMApplication::raw_ProgressEnd() {
    return Call([&] { journal_->Add("progress end (35)"); });
}
HRESULT TGMApplication::raw_RunCommand(LONG commandId) {
    return Call([&] { journal_->Add("run command " + std::to_string(commandId) + " (46)"); });
}

HRESULT TGMApplication::EnumConnectionPoints(IEnumConnectionPoints** ppEnum) {
    // Enumeration and lookup go straight to points_, outside Call.
    return points_.Enum(ppEnum);
}
HRESULT TGMApplication::FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) {
    return points_.Find(riid, ppCP);
}

} // namespace qz::host
