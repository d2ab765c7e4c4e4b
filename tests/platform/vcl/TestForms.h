/*
 * Gives each test a freshly reset UI responder and a form whose every handler appends a fixed
 * "control.Event" label to events, so a test can compare what fired as one ordered list.
 * ResponderTest resets the process-wide UIResponder around each test, dropping queued answers,
 * records and messages. EventForm is built through CreateForm, shown, and driven with a FormDriver
 * on its Handle.
 */
#pragma once
// A form with one control of each kind whose handlers write what fired into a list, and a
// fixture that starts every test with a clean UI responder.
#include "platform/vcl/controls/Buttons.h"
#include "platform/vcl/controls/CheckLst.h"
#include "platform/vcl/controls/ComCtrls.h"
#include "platform/vcl/controls/ExtCtrls.h"
#include "platform/vcl/controls/Grids.h"
#include "platform/vcl/controls/StdCtrls.h"
#include "platform/vcl/controls/ValEdit.h"
#include "platform/vcl/forms/FormDriver.h"
#include "platform/vcl/forms/Forms.h"
#include "platform/vcl/forms/UIResponder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qz::vcl {

class ResponderTest : public ::testing::Test {
protected:
    // Resetting on both sides keeps queued answers and records from earlier code or from this test
    // out of the next one.
    void SetUp() override { UIResponder::Instance().Reset(); }
    void TearDown() override { UIResponder::Instance().Reset(); }
    UIResponder& responder = UIResponder::Instance();
};

class EventForm : public TForm {
public:
    // With `setWhileBuilding` the constructor also changes every control's value after its
    // handlers are bound, as a form file does.
    explicit EventForm(bool setWhileBuilding = false) : TForm("frmEvents") {
        Caption = "Events";
        // The label is a string literal, so the pointer the handler captures stays valid for the
        // form's whole life.
        auto note = [this](const char* what) {
            return [this, what](TComponent&) { events.push_back(what); };
        };
        OnCreate = note("form.OnCreate");
        edit.OnChange = note("edit.OnChange");
        edit.OnExit = note("edit.OnExit");
        // OnKeyPress also passes the character by reference, so the one-argument handler that note
        // builds does not fit here.
        edit.OnKeyPress = [this](TComponent&, char32_t&) { events.push_back("edit.OnKeyPress"); };
        edit2.OnExit = note("edit2.OnExit");
        combo.OnChange = note("combo.OnChange");
        combo.OnDropDown = note("combo.OnDropDown");
        radio.OnClick = note("radio.OnClick");
        check.OnClick = note("check.OnClick");
        button.OnClick = note("button.OnClick");
        speed.OnClick = note("speed.OnClick");
        pages.OnChange = note("pages.OnChange");
        values.OnClick = note("values.OnClick");
        list.OnClick = note("list.OnClick");
        list.OnDblClick = note("list.OnDblClick");
        checks.OnClick = note("checks.OnClick");
        checks.OnClickCheck = note("checks.OnClickCheck");
        grid.OnClick = note("grid.OnClick");
        // These assignments come after the handlers are bound; NothingFiresWhileTheFormIsBuilt
        // expects them, like the setters below, to leave only form.OnCreate in events.
        list.Items.Assign({"one", "two", "three"});
        checks.Items.Assign({"NAME", "AREA"});
        radio.Items.Assign({"X Y", "X Y Z"});
        combo.Items.Assign({"alpha", "beta"});
        sheet1.Caption = "ConnectInfo";
        sheet2.Caption = "Options";
        values.Strings.Assign({"a=1", "b=2"});
        // Without the flag each control keeps its initial value, which is the state the event
        // cases start from.
        if (!setWhileBuilding) return;
        edit.SetText("typed in the form file");
        // The index set next wins, so the combo ends on "alpha", not "beta".
        combo.SetText("beta");
        combo.SetItemIndex(0);
        radio.SetItemIndex(1);
        check.SetChecked(true);
        pages.SetActivePage(&sheet2);
        values.SetRow(2);
        list.SetItemIndex(1);
        checks.SetChecked(0, true);
    }

    // Member initialisers run before the constructor body, so every control exists by the time its
    // handlers are bound above.
    TEdit edit{*this, "edit"};
    TEdit edit2{*this, "edit2"};
    TComboBox combo{*this, "combo"};
    TRadioGroup radio{*this, "radio"};
    TCheckBox check{*this, "check"};
    TButton button{*this, "button"};
    TSpeedButton speed{*this, "speed"};
    TPageControl pages{*this, "pages"};
    // The sheets take the page control as parent, and onSheet2 takes sheet2, so onSheet2 can only
    // be reached while sheet2 is the active page.
    TTabSheet sheet1{pages, "sheet1"};
    TTabSheet sheet2{pages, "sheet2"};
    TEdit onSheet2{sheet2, "onSheet2"};
    TValueListEditor values{*this, "values"};
    // The label has no handler; tests use it to show that a label refuses a click.
    TLabel label{*this, "label"};
    TListBox list{*this, "list"};
    TCheckListBox checks{*this, "checks"};
    TStringGrid grid{*this, "grid"};
    std::vector<std::string> events;
};

} // namespace qz::vcl
