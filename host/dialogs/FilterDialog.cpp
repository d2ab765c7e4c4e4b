/*
 * Builds the filter form and implements the filter dialog's properties and Show, each body run
 * through HostCall under the "GMCmdSupt.FilterDialog" error source.
 */
#include "host/dialogs/FilterDialog.h"

#include "host/common/ComOut.h"

namespace qz::host {

namespace {
constexpr const char* kSource = "GMCmdSupt.FilterDialog";
}

// OK is the default button and Cancel the cancel button, and each closes the modal form with its
// modal result, which Show tests.
TFilterForm::TFilterForm() : vcl::TForm("frmFilter") {
    Caption = cFilterDialogCaption;
    btOK.Caption = "OK";
    btOK.ModalResult = vcl::mrOk;
    btOK.Default = true;
    btCancel.Caption = "Cancel";
    btCancel.ModalResult = vcl::mrCancel;
    btCancel.Cancel = true;
}

HRESULT TFilterDialog::get_Connection(IDispatch** connection) {
    return HostCall(kSource, [&] { HandOut(connection_, connection); });
}
HRESULT TFilterDialog::putref_Connection(IDispatch* connection) {
    return HostCall(kSource, [&] { connection_ = ole::ComPtr<IDispatch>(connection); });
}
HRESULT TFilterDialog::get_Table(BSTR* value) {
    return HostCall(kSource, [&] { HandOutText(table_, value); });
}
HRESULT TFilterDialog::put_Table(BSTR value) {
    return HostCall(kSource, [&] { table_ = ole::Utf8FromBstr(value); });
}
HRESULT TFilterDialog::get_Filter(BSTR* value) {
    return HostCall(kSource, [&] { HandOutText(filter_, value); });
}
HRESULT TFilterDialog::put_Filter(BSTR value) {
    return HostCall(kSource, [&] { filter_ = ole::Utf8FromBstr(value); });
}

HRESULT TFilterDialog::raw_Show() {
    return HostCall(kSource, [&] {
        // A fresh form is made on each Show and seeded with the table name and current filter;
        // filter_ changes only when the form closes with mrOk, so cancelling keeps the previous
        // text.
        auto form = vcl::CreateForm<TFilterForm>();
        form->lbTable.Caption = table_;
        form->edFilter.SetText(filter_);
        if (form->ShowModal() == vcl::mrOk) filter_ = form->edFilter.Text();
    });
}

} // namespace qz::host
