#pragma once
// A command of GMOrvada in the host built in the test's process, so that a test can act as the
// user in the command's modal dialogs: the data server and GMOrvada registered with the host
// into the test's registry (the data server reading the EPSG catalogue the tree builds), the
// host's classes, an application with its document, and the command run once as the host runs it.
#include "host/access/AccessDataServer.h"
#include "host/application/Application.h"
#include "host/application/HostClasses.h"
#include "host/outside/OutsideApplication.h"
#include "platform/ole/activation/Activation.h"
#include "platform/ole/objects/DispatchCall.h"
#include "platform/registry/Registry.h"
#include "platform/vcl/forms/FormDriver.h"
#include "platform/vcl/forms/UIResponder.h"
#include "tests/e2e/GmHostRun.h"

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace qz::test {

class OrvadaCommandHost : public GmHostRun {
protected:
    // The libraries registered. A suite's SetUp calls it through ASSERT_NO_FATAL_FAILURE, makes
    // what its libraries read at their start (a database on the server stand-in), then OpenHost.
    void SetUp() override {
        GmHostRun::SetUp();
        ASSERT_NO_FATAL_FAILURE(Register({QZGDO_LIBRARY, GMORVADA_LIBRARY}));
        registry::TRegistry reg(registry::HKey::CurrentUser);
        ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\Brendholt\\QZGDO", true));
        reg.WriteString("EPSGFolder", QZ_CATALOG_DIR "/");
    }

    // The host's classes registered, no answer of the user left from before, and the
    // application with its document open, which the suite then gives its connections.
    void OpenHost() {
        host::RegisterHostClasses();
        host::WriteHostProgIds();
        host::RegisterAccessDataServer();
        vcl::UIResponder::Instance().Reset();
        app_ = ole::MakeComObject<host::TGMApplication>();
        doc_ = &app_->OpenDocument();
    }

    void TearDown() override {
        vcl::UIResponder::Instance().Reset();
        doc_ = nullptr;
        app_.Reset();
        GmHostRun::TearDown();
    }

    // Runs the command `progId` once as the host runs it, the outside application answering as
    // `outside` says and the user acting in each modal dialog in turn as `users` say; the
    // journal of the run. With `journalFailure`, an Activate that throws is journalled as
    // "failed: <message>" for the test to look at, else the exception fails the test.
    std::vector<std::string> ActivateCommand(const char* progId, host::OutsideScript outside,
                                             const std::vector<std::function<void(vcl::FormDriver&)>>& users,
                                             bool journalFailure) {
        app_->Journal()->Clear();
        host::InstallOutsideApplication(std::move(outside), app_->Journal());
        vcl::UIResponder& ui = vcl::UIResponder::Instance();
        for (const auto& user : users)
            ui.QueueModalHandler([user](vcl::TCustomForm& form) {
                vcl::FormDriver d(form);
                user(d);
            });
        ole::ComPtr<IDispatch> command;
        EXPECT_EQ(ole::CreateObject(progId, command), S_OK);
        if (!command) return {};
        IDispatch* appObject = static_cast<gmapi::DGMApplication*>(app_.get());
        ole::CallMethod(command.get(), "Initialize",
                        {ole::Variant::FromDispatch(appObject), ole::Variant::FromDispatch(nullptr)});
        EXPECT_TRUE(ole::GetProperty(command.get(), "CanEnable").boolVal);
        if (journalFailure) {
            try {
                ole::CallMethod(command.get(), "Activate");
            } catch (const std::exception& e) {
                app_->Journal()->Add(std::string("failed: ") + e.what());
            }
        } else {
            ole::CallMethod(command.get(), "Activate");
        }
        ole::CallMethod(command.get(), "Terminate");
        return app_->Journal()->Lines();
    }

    // The messages shown, "text [caption]".
    static std::vector<std::string> Messages() {
        std::vector<std::string> list;
        for (const auto& r : vcl::UIResponder::Instance().Messages())
            list.push_back(r.text + " [" + r.caption + "]");
        return list;
    }

    ole::ComPtr<host::TGMApplication> app_;
    host::TGMDocument* doc_ = nullptr;
};

} // namespace qz::test
