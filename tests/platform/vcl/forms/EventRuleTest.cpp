// The event rule: which changes made in code fire events, per control, against the same
// change made by the user; and that nothing fires while a form is built.
#include "tests/platform/vcl/TestForms.h"

#include <gmock/gmock.h>

#include <functional>

namespace qz::vcl {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// One case: a change made to the form through code or through the driver, and the exact events it
// must fire, in order.
struct EventCase {
    const char* name;
    std::function<void(EventForm&, FormDriver&)> change;
    std::vector<std::string> fired;
};
void PrintTo(const EventCase& c, std::ostream* os) {
    *os << c.name;
}

class EventRule : public ResponderTest, public ::testing::WithParamInterface<EventCase> {};

// Events from building and showing the form are cleared first, so only the change is counted.
TEST_P(EventRule, FiresWhatTheDesktopLibraryFires) {
    auto form = CreateForm<EventForm>();
    form->Show();
    form->events.clear();
    FormDriver user(form->Handle());
    GetParam().change(*form, user);
    EXPECT_THAT(form->events, ElementsAreArray(GetParam().fired));
    // A handler that threw would appear among the responder's messages.
    EXPECT_THAT(responder.Messages(), IsEmpty()) << "no handler failed";
}

using F = EventForm;
using D = FormDriver;
// Cases whose names end in InCode call the controls' setters. The others act through the
// FormDriver. For each control, a code change and the same change made by the user fire different
// events, as these expectations show. For example, a combo box fires nothing from code, while a
// radio group fires OnClick for both. On an edit, typing fires OnKeyPress, then OnChange, for each
// character. On a check-list box, turning a mark fires only OnClickCheck, and clicking the text
// fires only OnClick.
const EventCase kCases[] = {
    // edit
    {"editTextInCode", [](F& f, D&) { f.edit.SetText("a"); }, {"edit.OnChange"}},
    {"editSameTextInCode",
     [](F& f, D&) {
         // After the first assignment the text is already "a", so the second one is no change and
         // fires nothing.
         f.edit.SetText("a");
         f.events.clear();
         f.edit.SetText("a");
     },
     {}},
    {"editTyped",
     [](F&, D& u) { u.Type("edit", "ab"); },
     {"edit.OnKeyPress", "edit.OnChange", "edit.OnKeyPress", "edit.OnChange"}},
    {"editTextByUser", [](F&, D& u) { u.Text("edit", "abc"); }, {"edit.OnChange"}},
    {"editExitInCode",
     [](F& f, D&) {
         // Focus moved in code fires no OnExit.
         f.edit.SetFocus();
         f.edit2.SetFocus();
     },
     {}},
    {"editExitByUser",
     [](F&, D& u) {
         // The same move made by the user fires OnExit on the control it leaves.
         u.Focus("edit");
         u.Focus("edit2");
     },
     {"edit.OnExit"}},
    // combo box
    {"comboTextInCode", [](F& f, D&) { f.combo.SetText("gamma"); }, {}},
    {"comboItemIndexInCode", [](F& f, D&) { f.combo.SetItemIndex(1); }, {}},
    {"comboItemsInCode",
     [](F& f, D&) {
         // Neither adding nor clearing combo items fires anything.
         f.combo.Items.Add("gamma");
         f.combo.Items.Clear();
     },
     {}},
    {"comboPicked", [](F&, D& u) { u.Pick("combo", "beta"); }, {"combo.OnChange"}},
    {"comboTyped", [](F&, D& u) { u.Type("combo", "x"); }, {"combo.OnChange"}},
    {"comboDroppedDown", [](F&, D& u) { u.DropDown("combo"); }, {"combo.OnDropDown"}},
    // radio group
    {"radioIndexInCode", [](F& f, D&) { f.radio.SetItemIndex(1); }, {"radio.OnClick"}},
    {"radioSameIndexInCode",
     [](F& f, D&) {
         // A second assignment of the index the radio group already holds fires no OnClick.
         f.radio.SetItemIndex(1);
         f.events.clear();
         f.radio.SetItemIndex(1);
     },
     {}},
    {"radioItemClicked", [](F&, D& u) { u.Click("radio", "X Y Z"); }, {"radio.OnClick"}},
    {"radioChosenItemClickedAgain",
     [](F& f, D& u) {
         // Clicking the item that is already chosen fires nothing the second time.
         u.Click("radio", "X Y");
         f.events.clear();
         u.Click("radio", "X Y");
     },
     {}},
    // check box
    {"checkInCode", [](F& f, D&) { f.check.SetChecked(true); }, {"check.OnClick"}},
    {"checkSameInCode", [](F& f, D&) { f.check.SetChecked(false); }, {}},
    {"checkClicked", [](F&, D& u) { u.Click("check"); }, {"check.OnClick"}},
    {"checkAsItIs", [](F&, D& u) { u.Check("check", false); }, {}},
    // list box, check-list box, string grid
    {"listIndexInCode", [](F& f, D&) { f.list.SetItemIndex(2); }, {}},
    {"listItemsInCode", [](F& f, D&) { f.list.Items.Add("four"); }, {}},
    {"listClicked", [](F&, D& u) { u.Click("list", "two"); }, {"list.OnClick"}},
    {"listPicked", [](F&, D& u) { u.Pick("list", "three"); }, {"list.OnClick"}},
    {"listRowSelected", [](F&, D& u) { u.GridSelect("list", 1); }, {"list.OnClick"}},
    {"listBelowTheItems", [](F&, D& u) { u.Click("list"); }, {"list.OnClick"}},
    {"listDblClicked", [](F&, D& u) { u.DblClick("list"); }, {"list.OnDblClick"}},
    {"checkMarkInCode", [](F& f, D&) { f.checks.SetChecked(1, true); }, {}},
    {"checkMarkTurned", [](F&, D& u) { u.Check("checks", true, "AREA"); }, {"checks.OnClickCheck"}},
    {"checkMarkAsItIs", [](F&, D& u) { u.Check("checks", false, "AREA"); }, {}},
    {"checkListTextClicked", [](F&, D& u) { u.Click("checks", "AREA"); }, {"checks.OnClick"}},
    {"gridCellInCode", [](F& f, D&) { f.grid.SetCell(2, 2, "y"); }, {}},
    {"gridCellClicked", [](F&, D& u) { u.CellClick("grid", 2, "1"); }, {"grid.OnClick"}},
    // button
    {"buttonClicked", [](F&, D& u) { u.Click("button"); }, {"button.OnClick"}},
    {"buttonClickedWhileEditing",
     [](F&, D& u) {
         // Focus leaves the edit for the button, so OnExit fires before OnClick.
         u.Focus("edit");
         u.Click("button");
     },
     {"edit.OnExit", "button.OnClick"}},
    // speed button: no window, so the edit keeps the focus
    {"speedButtonClickedWhileEditing",
     [](F&, D& u) {
         u.Focus("edit");
         u.Click("speed");
     },
     {"speed.OnClick"}},
    // page control
    {"pageInCode", [](F& f, D&) { f.pages.SetActivePage(&f.sheet2); }, {}},
    {"tabClicked", [](F&, D& u) { u.Click("pages", "Options"); }, {"pages.OnChange"}},
    {"activeTabClicked", [](F&, D& u) { u.Click("pages", "ConnectInfo"); }, {}},
    // value list
    {"valueListInCode",
     [](F& f, D&) {
         // Adding a key and moving the row from code both fire nothing.
         f.values.SetValue("c", "3");
         f.values.SetRow(3);
     },
     {}},
    {"valueListRowClicked", [](F&, D& u) { u.GridSelect("values", 2); }, {"values.OnClick"}},
};

INSTANTIATE_TEST_SUITE_P(Controls, EventRule, ::testing::ValuesIn(kCases),
                         [](const auto& c) { return std::string(c.param.name); });

// Every setter in the constructor runs with handlers bound, yet only OnCreate fires, once the form
// is built.
TEST_F(ResponderTest, NothingFiresWhileTheFormIsBuilt) {
    auto form = CreateForm<EventForm>(true);
    EXPECT_THAT(form->events, ElementsAre("form.OnCreate")) << "only OnCreate, once the form is built";
    EXPECT_EQ(form->edit.Text(), "typed in the form file");
    // The index set after the text wins.
    EXPECT_EQ(form->combo.Text(), "alpha");
    EXPECT_EQ(form->radio.ItemIndex(), 1);
    EXPECT_TRUE(form->check.Checked());
    EXPECT_EQ(form->pages.ActivePage(), &form->sheet2);
    EXPECT_EQ(form->values.Row(), 2);
}

// Refused actions throw EUserActionRefused, fire no handler and show no message.
TEST_F(ResponderTest, HiddenAndDisabledControlsRefuseTheUser) {
    auto form = CreateForm<EventForm>();
    form->events.clear();
    FormDriver user(form->Handle());
    // A form that is not shown refuses every action.
    EXPECT_THROW(user.Click("button"), EUserActionRefused) << "the form is not shown";
    form->Show();
    form->button.SetEnabled(false);
    EXPECT_THROW(user.Click("button"), EUserActionRefused);
    EXPECT_THROW(user.Type("onSheet2", "x"), EUserActionRefused) << "its sheet is not the active one";
    EXPECT_THROW(user.Click("nothing"), EUserActionRefused);
    EXPECT_THROW(user.Pick("combo", "gamma"), EUserActionRefused) << "no such item";
    EXPECT_THROW(user.Click("label"), EUserActionRefused) << "a label takes no click";
    EXPECT_THAT(form->events, IsEmpty());
    EXPECT_THAT(responder.Messages(), IsEmpty()) << "a refused action is no error box";

    // Making Options the active page lets onSheet2 take input.
    user.Click("pages", "Options");
    EXPECT_TRUE(user.Type("onSheet2", "x"));
    const HWND handle = form->Handle();
    // Destroying the form ends its handle, so a driver cannot be made from it.
    form.reset();
    EXPECT_THROW(FormDriver{handle}, EUserActionRefused) << "the handle went with the form";
}

} // namespace
} // namespace qz::vcl
