#pragma once
// The user's steps on a page as a table: an action, a control and a value, run through the
// form driver as a person (or gmhost's script) would act.
#include "platform/vcl/forms/FormDriver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qz::test {

struct Step {
    std::string action; // text, type, pick, tab, click, dropdown
    std::string control;
    std::string value;
};

inline void RunSteps(vcl::TCustomForm& form, const std::vector<Step>& steps) {
    vcl::FormDriver user(form);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.action + " " + s.control + " " + s.value);
        if (s.action == "text")
            user.Text(s.control, s.value);
        else if (s.action == "type")
            user.Type(s.control, s.value);
        else if (s.action == "pick")
            user.Pick(s.control, s.value);
        else if (s.action == "tab")
            user.Click("PageControl1", s.value);
        else if (s.action == "click")
            user.Click(s.control, s.value);
        else if (s.action == "dropdown")
            user.DropDown(s.control);
        else
            ADD_FAILURE() << "unknown step " << s.action;
    }
}

} // namespace qz::test
