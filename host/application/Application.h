#pragma once
// The host's application object (DGMApplication): the document, the active window, the
// status bar and progress, the calls around a command's work, the service factory, and the
// connection point for IGMApplicationEvents. Everything it is asked to do goes into its
// journal.
#include "host/application/Document.h"
#include "host/application/Windows.h"
#include "host/common/HostJournal.h"
#include "platform/gmapi/Application.h"
#include "platform/ole/objects/ConnectionPoint.h"

#include <chrono>
#include <memory>
#include <optional>
#include <span>

namespace qz::host {

class TGMApplication final : public ole::ComObject<TGMApplication, gmapi::DGMApplication,
                                                   IConnectionPointContainer, ISupportErrorInfo> {
public:
    explicit TGMApplication(std::shared_ptr<HostJournal> journal = std::make_shared<HostJournal>());

    const std::shared_ptr<HostJournal>& Journal() const { return journal_; }

    // The document; OpenDocument makes one when there is none.
    TGMDocument* Document() const { return document_.get(); }
    TGMDocument& OpenDocument();
    void CloseDocument();

    // A map window (its map view shows the document's select set) or a data window over a
    // recordset, made the active window. A document must be open.
    ole::ComPtr<TMapWindow> OpenMapWindow();
    ole::ComPtr<TDataWindow> OpenDataWindow(std::string name, ole::ComPtr<gdo::GRecordset> recordset);
    void SetActiveWindow(ole::ComPtr<IDispatch> window) { activeWindow_ = std::move(window); }

    // After this long in wait loops (from the first pass), a pass (dispatch id 30) fails.
    void SetWaitLimit(std::optional<std::chrono::milliseconds> limit) { waitLimit_ = limit; }
    void SetMainWindow(LONG left, LONG top, LONG handle) { left_ = left, top_ = top, hWnd_ = handle; }

    const std::string& StatusText() const { return status_; }
    bool Working() const { return working_; }

    // Fires event `dispid` of IGMApplicationEvents at every advised sink; by-reference
    // arguments carry the sinks' answers back.
    HRESULT FireEvent(DISPID dispid, std::span<VARIANT> args);

    HRESULT get_Document(IDispatch** document) override;
    HRESULT get_Left(LONG* value) override;
    HRESULT get_Top(LONG* value) override;
    HRESULT get_ActiveWindow(IDispatch** window) override;
    HRESULT raw_SetStatusText(BSTR text, LONG pane) override;
    HRESULT raw_CreateService(BSTR progId, IDispatch** service) override;
    HRESULT get_hWnd(LONG* handle) override;
    HRESULT get_Working(VARIANT_BOOL* value) override;
    HRESULT put_Working(VARIANT_BOOL value) override;
    HRESULT raw_BeginWork() override;
    HRESULT raw_EndWork() override;
    HRESULT raw_Idle() override;
    HRESULT raw_ProgressBegin() override;
    HRESULT raw_ProgressRange(LONG minimum, LONG maximum) override;
    HRESULT raw_ProgressPosition(LONG position) override;
    HRESULT raw_ProgressEnd() override;
    HRESULT raw_RunCommand(LONG commandId) override;

    HRESULT EnumConnectionPoints(IEnumConnectionPoints** ppEnum) override;
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override;

private:
    template <class F> HRESULT Call(F&& body);

    std::shared_ptr<HostJournal> journal_;
    ole::ComPtr<TGMDocument> document_;
    ole::ComPtr<IDispatch> activeWindow_;
    std::string status_;
    bool working_ = false;
    LONG left_ = 0, top_ = 0, hWnd_ = 0x10001;
    std::optional<std::chrono::milliseconds> waitLimit_;
    std::optional<std::chrono::steady_clock::time_point> firstWait_;
    bool waitLimitReported_ = false;
    ole::ConnectionPoints points_;
};

} // namespace qz::host
