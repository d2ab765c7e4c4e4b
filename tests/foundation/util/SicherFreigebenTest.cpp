/*
 * These tests check that SicherFreigeben releases a std::unique_ptr whose object throws from its
 * destructor. Fragile runs a stored callback while it is torn down. The test shows that the holder
 * is already empty when that callback runs. It also shows that Exception and the derived
 * EConvertError are swallowed, that std::logic_error escapes with the holder still emptied, and
 * that an empty holder does nothing.
 */
#include "foundation/util/SicherFreigeben.h"

#include <gtest/gtest.h>

#include <functional>

using namespace qz;

namespace {

// An object whose teardown runs a given action, which may throw.
struct Fragile {
    std::function<void()> onDestroy;
    // noexcept(false) is needed because destructors are noexcept by default, and a throw from one
    // would call std::terminate instead of reaching SicherFreigeben.
    ~Fragile() noexcept(false) {
        if (onDestroy) onDestroy();
    }
};

std::unique_ptr<Fragile> Make(std::function<void()> onDestroy) {
    auto object = std::make_unique<Fragile>();
    object->onDestroy = std::move(onDestroy);
    return object;
}

} // namespace

TEST(SicherFreigeben, SwallowsOnlyTheSystemsErrors) {
    std::unique_ptr<Fragile> holder;
    bool emptyWhileFreed = false;
    holder = Make([&] {
        emptyWhileFreed = holder == nullptr;
        throw Exception("beim Freigeben");
    });
    EXPECT_NO_THROW(SicherFreigeben(holder));
    EXPECT_TRUE(emptyWhileFreed);
    EXPECT_EQ(holder, nullptr);

    holder = Make([] { throw EConvertError("abgeleitet"); });
    EXPECT_NO_THROW(SicherFreigeben(holder));

    holder = Make([] { throw std::logic_error("fremd"); });
    EXPECT_THROW(SicherFreigeben(holder), std::logic_error);
    EXPECT_EQ(holder, nullptr);

    EXPECT_NO_THROW(SicherFreigeben(holder)); // nothing held
}
