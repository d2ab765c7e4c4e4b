/*
 * Runs the single message loop. Posted messages are dispatched first in, first out, and the
 * installed input source is asked for one input only when the queue is empty. A std::exception
 * thrown by an action goes to the responder's exception display instead of leaving the loop.
 */
#include "platform/vcl/forms/Application.h"

#include "platform/vcl/forms/UIResponder.h"

namespace qz::vcl {

TApplication& TApplication::Instance() {
    static TApplication application;
    return application;
}

void TApplication::PostMessage(TMessage message) {
    queue_.push_back(std::move(message));
}

bool TApplication::ProcessMessage() {
    TMessage message;
    if (!queue_.empty()) {
        message = std::move(queue_.front());
        queue_.pop_front();
    } else {
        // A copy: the input's dispatch may install another source.
        const UserInputSource input = input_;
        std::optional<TMessage> next = input ? input() : std::nullopt;
        if (!next) return false;
        message = std::move(*next);
    }
    // A message without an action still counts as processed, so ProcessMessages keeps going past
    // it.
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
