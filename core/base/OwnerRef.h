#pragma once
// A child object's link to the object that owns it. Owners hold their children counted
// (collections, property sets, table definitions), so a child holding its owner counted as
// well would keep both alive for ever; the link is weak instead: once the owner is gone the
// child fails with an error rather than touching freed memory.
#include "platform/rtl/Exception.h"

#include <memory>

namespace qz {

inline constexpr const char* cBesitzerFreigegeben = "Das übergeordnete Objekt ist bereits freigegeben!";

// Base of an owner: its life as a token that links can watch.
class Lifetime {
public:
    Lifetime() : FToken(std::make_shared<char>(0)) {}
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;
    std::weak_ptr<void> LifeToken() const { return FToken; }

protected:
    ~Lifetime() = default;
    // Owners end their life first thing in their destructor, before their members go, so a
    // child reached from a member's destructor already sees the owner as gone.
    void EndLifetime() { FToken.reset(); }

private:
    std::shared_ptr<void> FToken;
};

template <class T> class OwnerRef {
public:
    OwnerRef() = default;
    explicit OwnerRef(T* owner) : FOwner(owner) {
        if (owner) FToken = owner->LifeToken();
    }

    bool Alive() const noexcept { return FOwner && !FToken.expired(); }
    // The owner, or null when there is none or it is gone.
    T* Find() const noexcept { return Alive() ? FOwner : nullptr; }
    // The owner; an error when it is gone.
    T& operator*() const { return *Get(); }
    T* operator->() const { return Get(); }
    T* Get() const {
        if (!Alive()) throw Exception(cBesitzerFreigegeben);
        return FOwner;
    }

private:
    T* FOwner = nullptr;
    std::weak_ptr<void> FToken;
};

} // namespace qz
