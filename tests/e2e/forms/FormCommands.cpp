// The form test commands: what the user did on the forms comes back as status texts.
#include "tests/e2e/forms/FormCommands_TLB.h"

#include "commands/support/CommandFrame.h"
#include "platform/comserver/ComClass.h"
#include "platform/ole/values/Bstr.h"
#include "platform/vcl/controls/CheckLst.h"
#include "platform/vcl/controls/StdCtrls.h"
#include "platform/vcl/forms/Dialogs.h"
#include "platform/vcl/forms/Forms.h"

namespace qz::e2e {

const ole::DispatchTable<IQZE2EAsk>& IQZE2EAsk::Dispatch() {
    return TemporalCommandTable<IQZE2EAsk>();
}
const ole::DispatchTable<IQZE2ETool>& IQZE2ETool::Dispatch() {
    return TemporalCommandTable<IQZE2ETool>();
}

namespace {

// Whether the asking command may be enabled: the tool window's check box sets it.
bool askEnabled = true;

class TAskForm : public vcl::TForm {
public:
    TAskForm() : vcl::TForm("frmEingabe") {
        Caption = "Eingabe";
        cbWahl.Items.Add("rot");
        cbWahl.Items.Add("grün");
        btOK.ModalResult = vcl::mrOk;
        btAbbrechen.ModalResult = vcl::mrCancel;
    }
    vcl::TEdit edWert{*this, "edWert"};
    vcl::TCheckBox cbJa{*this, "cbJa"};
    vcl::TComboBox cbWahl{*this, "cbWahl"};
    vcl::TButton btOK{*this, "btOK"};
    vcl::TButton btAbbrechen{*this, "btAbbrechen"};
};

class TToolForm : public vcl::TForm {
public:
    explicit TToolForm(gmapi::DGMApplication& app) : vcl::TForm("frmWerkzeug") {
        Caption = "Werkzeug";
        cbFreigabe.SetChecked(true);
        btZeige.OnClick = [this, &app](vcl::TComponent&) {
            if (vcl::MessageDlg(edText.Text() + " zeigen?", vcl::TMsgDlgType::mtConfirmation,
                                {vcl::TMsgDlgBtn::mbYes, vcl::TMsgDlgBtn::mbNo}) != vcl::mrYes)
                return;
            ole::OleCheck(app.raw_SetStatusText(ole::Bstr("Werkzeug: " + edText.Text()).get(), 1));
        };
        cbFreigabe.OnClick = [this](vcl::TComponent&) { askEnabled = cbFreigabe.Checked(); };
        btSchliessen.OnClick = [this](vcl::TComponent&) { Hide(); };
        clbFelder.Items.Assign({"NAME", "FLAECHE"});
        clbFelder.OnClickCheck = [this, &app](vcl::TComponent&) {
            std::string text = "Felder:";
            for (std::size_t i = 0; i < clbFelder.Items.Count(); ++i)
                if (clbFelder.Checked(i)) text += " " + clbFelder.Items[i];
            ole::OleCheck(app.raw_SetStatusText(ole::Bstr(text).get(), 1));
        };
        btDatei.OnClick = [&app](vcl::TComponent&) {
            vcl::TSaveDialog dialog;
            dialog.Title = "Liste speichern";
            dialog.Filter = "Textdateien (*.txt)|*.txt";
            dialog.DefaultExt = "txt";
            const std::string text = dialog.Execute() ? "Datei: " + dialog.FileName : "Datei: keine";
            ole::OleCheck(app.raw_SetStatusText(ole::Bstr(text).get(), 1));
        };
    }
    vcl::TEdit edText{*this, "edText"};
    vcl::TButton btZeige{*this, "btZeige"};
    vcl::TCheckBox cbFreigabe{*this, "cbFreigabe"};
    vcl::TButton btSchliessen{*this, "btSchliessen"};
    vcl::TButton btDatei{*this, "btDatei"};
    vcl::TCheckListBox clbFelder{*this, "clbFelder"};
};

class TAsk final : public TGMCommandObject<TAsk, IQZE2EAsk> {
public:
    TAsk() : TGMCommandObject("QZE2EForms.Ask") {}

private:
    bool CanEnableNow() override { return askEnabled; }
    void ActivateCommand() override {
        for (int n = 1; n <= 2; ++n) {
            auto form = vcl::CreateForm<TAskForm>();
            const vcl::TModalResult result = form->ShowModal();
            const std::string text = "Eingabe " + std::to_string(n) + ": " +
                                     (result == vcl::mrOk ? "OK" : "abgebrochen") + " [" +
                                     form->edWert.Text() + "] " + (form->cbJa.Checked() ? "ja" : "nein") +
                                     " " + form->cbWahl.Text();
            ole::OleCheck(App().raw_SetStatusText(ole::Bstr(text).get(), 1));
        }
    }
};

class TTool final : public TGMCommandObject<TTool, IQZE2ETool> {
public:
    TTool() : TGMCommandObject("QZE2EForms.Tool") {}

private:
    void ActivateCommand() override {
        if (!form_) form_ = vcl::CreateForm<TToolForm>(App());
        form_->Show();
    }
    void TerminateCommand() override { form_.reset(); }
    vcl::FormPtr<TToolForm> form_;
};

template <class T> comserver::ClassInfo Info(const CLSID& clsid, const char* coclass) {
    return {.clsid = clsid,
            .progId = std::string("QZE2EForms.") + coclass,
            .description = std::string(coclass) + " Objekt",
            .create = comserver::CreatorOf<T>()};
}

const comserver::ClassRegistrar ask{Info<TAsk>(kAskClsid, "Ask")};
const comserver::ClassRegistrar tool{Info<TTool>(kToolClsid, "Tool")};

} // namespace
} // namespace qz::e2e
