#pragma once
// TOV_StopEdit: ends the editing transaction, asking whether to save when the connections
// hold changes. It also listens to the application's events: the fourth saves and goes on
// editing, the fifth asks about unsaved changes and can cancel what the application was about
// to do.
#include "commands/support/CommandFrame.h"
#include "platform/comserver/ComModule.h"
#include "platform/gmapi/Application.h"
#include "platform/ole/objects/ComObject.h"
#include "platform/ole/objects/ConnectionPoint.h"
#include "typelibs/GMOrvada_TLB.h"

namespace qz {

class TOV_StopEdit final : public ole::ComObject<TOV_StopEdit, GMOrvada_TLB::IOV_StopEdit,
                                                 gmapi::IGMApplicationEvents, ISupportErrorInfo>,
                           public comserver::ModuleObject,
                           public TGMCommand {
public:
    TOV_StopEdit() : TGMCommand("GMOrvada.OV_StopEdit") {}

    HRESULT Initialize(IDispatch* theApplication, IDispatch* theViewListeners) override;
    HRESULT CanEnable(VARIANT_BOOL* Value) override { return FrameCanEnable(Value); }
    HRESULT Activate() override { return FrameActivate(); }
    HRESULT Terminate() override { return FrameTerminate(); }

    // The application's events: only the fourth and the fifth do anything.
    HRESULT Event1(VARIANT, VARIANT) override { return S_OK; }
    HRESULT Event2(VARIANT) override { return S_OK; }
    HRESULT Event3(VARIANT, VARIANT) override { return S_OK; }
    HRESULT Event4(VARIANT) override;
    HRESULT Event5(VARIANT* cancel) override;
    HRESULT Event6(VARIANT) override { return S_OK; }
    HRESULT Event7(VARIANT) override { return S_OK; }
    HRESULT Event8() override { return S_OK; }
    HRESULT Event9(VARIANT) override { return S_OK; }
    HRESULT Event10(VARIANT, VARIANT) override { return S_OK; }
    HRESULT Event11(VARIANT, VARIANT) override { return S_OK; }
    HRESULT Event12(VARIANT, VARIANT) override { return S_OK; }
    HRESULT Event13(VARIANT, VARIANT) override { return S_OK; }
    HRESULT Event14(VARIANT, VARIANT) override { return S_OK; }
    HRESULT Event15(VARIANT, VARIANT) override { return S_OK; }
    HRESULT Event16(VARIANT, VARIANT) override { return S_OK; }
    HRESULT Event17(VARIANT) override { return S_OK; }
    HRESULT Event18(VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT) override { return S_OK; }
    HRESULT Event19(VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT,
                    VARIANT) override {
        return S_OK;
    }
    HRESULT Event20(VARIANT, VARIANT) override { return S_OK; }
    HRESULT Event21(VARIANT, VARIANT) override { return S_OK; }
    HRESULT Event22(VARIANT, VARIANT) override { return S_OK; }
    HRESULT Event23() override { return S_OK; }

private:
    void InitializeSettings() override;
    bool CanEnableNow() override;
    void ActivateCommand() override;
    void TerminateCommand() override;

    // Commit or roll back every connection in the editing transaction; an error is shown and
    // leaves the flags as they were. True when all were finished.
    bool CommitAll();
    bool RollbackAll();
    bool Finish(bool commit);
    // ChangesPending, asked of the connections when not yet known; a connection that cannot
    // say counts as holding changes, so nothing is discarded without asking.
    void FindChanges();

    ole::ComPtr<IConnectionPoint> FConPoint;
    DWORD FConID = 0;
};

} // namespace qz
