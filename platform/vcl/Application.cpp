/*
 * Runs posted messages one at a time, oldest first, on the single application object; an exception
 * from a dispatch goes to the responder's exception display.
 */
#include "platform/vcl/Application.h"

#include "platform/vcl/UIResponder.h"

namespace qz::vcl {

TApplication& TApplication::Instance() {
    static TApplication application;
    return application;
}

void TApplication::PostMessage(TMessage message) {
    queue_.push_back(std::move(message));
}

bool TApplication::ProcessMessage() {
    if (queue_.empty()) return false;
    // Taken off the queue before it runs, so an action that processes messages never runs itself
    // again.
    TMessage message = std::move(queue_.front());
    queue_.pop_front();
    if (!message.Action) return true;
    try {
        message.Action();
    } catch (const std::exception& e) {
        UIResponder::Instance().ShowException(e);
    }
    return true;
}

void TApplication::HandleMessage() {
    ProcessMessage();
}

void TApplication::ProcessMessages() {
    while (ProcessMessage()) {
    }
}

} // namespace qz::vcl
