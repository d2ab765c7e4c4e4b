#pragma once
// "GMCmdSupt.FilterDialog": the host's dialog for an attribute filter of one table. Show
// opens the form "Filter" modally through the UI responder: the user edits the filter text
// (edFilter) and confirms (btOK) or cancels (btCancel); only a confirmed text becomes the
// dialog's Filter. The text is kept as the user wrote it: whoever uses it checks it.
#include "platform/gmapi/Services.h"
#include "platform/ole/objects/ComObject.h"
#include "platform/vcl/controls/StdCtrls.h"
#include "platform/vcl/forms/Forms.h"

#include <string>

namespace qz::host {

inline constexpr const char* cFilterDialogCaption = "Filter";

class TFilterForm final : public vcl::TForm {
public:
    TFilterForm();
    vcl::TLabel lbTable{*this, "lbTable"};
    vcl::TEdit edFilter{*this, "edFilter"};
    vcl::TButton btOK{*this, "btOK"};
    vcl::TButton btCancel{*this, "btCancel"};
};

class TFilterDialog final : public ole::ComObject<TFilterDialog, gmapi::DGMFilterDialog, ISupportErrorInfo> {
public:
    HRESULT get_Connection(IDispatch** connection) override;
    HRESULT putref_Connection(IDispatch* connection) override;
    HRESULT get_Table(BSTR* value) override;
    HRESULT put_Table(BSTR value) override;
    HRESULT get_Filter(BSTR* value) override;
    HRESULT put_Filter(BSTR value) override;
    HRESULT raw_Show() override;

private:
    ole::ComPtr<IDispatch> connection_;
    std::string table_;
    std::string filter_;
};

} // namespace qz::host
