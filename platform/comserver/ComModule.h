#pragma once
// The COM server part of one library: its class factories, its count of live objects
// and server locks, and its type library (the record and the ITypeLib made from it and the
// classes). Every library links its own copy, so each library answers DllCanUnloadNow and
// DllGetClassObject for itself and describes its own types.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/comserver/TypeLibraryRecord.h"
#include "platform/ole/types/Unknown.h"

namespace qz::comserver {

// Recorded with the class. An in-process server makes a new object for every request
// either way; the instancing matters only to how a class is announced.
enum class Instancing { SingleInstance, MultiInstance };

// Single-threaded classes carry no ThreadingModel value in their registration.
enum class ThreadingModel { Single, Apartment };

// What an ActiveX control adds to its class's registration.
struct ControlRegistration {
    DWORD miscStatus = 0;
    int toolboxBitmapId = 0;
};

// Makes a new object and returns the asked interface of it (AddRef'ed) in *ppv.
using CreateFunction = std::function<HRESULT(REFIID riid, void** ppv)>;

// A class of the library. Its coclass in the type library is named by the ProgID's last
// part ("QZGDO.SQLServer": SQLServer), described by `description` and has
// `defaultInterface` as its default (none when it is not given).
struct ClassInfo {
    CLSID clsid{};
    std::string progId{};      // "QZGDO.SQLServer"
    std::string description{}; // the coclass help string, "SQLServer Objekt"
    Instancing instancing = Instancing::MultiInstance;
    ThreadingModel threading = ThreadingModel::Apartment;
    CreateFunction create{};
    std::optional<ControlRegistration> control{};
    const ole::InterfaceType* defaultInterface = nullptr; // &ole::InterfaceTypeOf<ISQLServer>()
    std::string interfaceHelpString{};                    // the default interface's help string
};

// The coclass name of a class: its ProgID after the last point.
std::string CoClassName(const ClassInfo& info);

class TComClassFactory;

// A library's own registration work beyond the standard COM keys (the data server's entries,
// for one). It runs after the COM keys are written and before they are removed; its failure
// does not change the library's result and is left as error info.
struct RegistrationStep {
    std::function<void()> doRegister{};
    std::function<void()> doUnregister{};
};

class ComModule {
public:
    static ComModule& Instance();

    void SetTypeLibrary(const comserver::TypeLibraryRecord& record) { typeLibrary_ = record; }
    const std::optional<comserver::TypeLibraryRecord>& TypeLibrary() const { return typeLibrary_; }
    // The library's ITypeLib: its record, the default interfaces of its classes and one
    // coclass per CLSID, in the order the classes registered. Null without a record.
    ole::ComPtr<ITypeLib> MakeTypeLib() const;
    // The interfaces the type library declares: the classes' default interfaces, once each.
    std::vector<const ole::InterfaceType*> Interfaces() const;

    // Adds one class factory. Several classes may share a coclass: the one added last is
    // the one a client gets.
    void AddClass(ClassInfo info);
    // The factory registered last for the class, or null.
    TComClassFactory* FindFactory(REFCLSID clsid) const;
    // Every registered class, in the order of registration.
    std::vector<const ClassInfo*> Classes() const;

    void AddRegistrationStep(RegistrationStep step) { steps_.push_back(std::move(step)); }
    const std::vector<RegistrationStep>& RegistrationSteps() const { return steps_; }

    void ObjectCreated() { ++objects_; }
    void ObjectDestroyed() { --objects_; }
    void Lock() { ++locks_; }
    void Unlock() { --locks_; }
    long ObjectCount() const { return objects_; }
    long LockCount() const { return locks_; }

    // The absolute path of the library this copy of the module lives in.
    std::string LibraryPath() const;

private:
    ComModule() = default;

    std::optional<comserver::TypeLibraryRecord> typeLibrary_;
    std::vector<std::unique_ptr<TComClassFactory>> factories_;
    std::vector<RegistrationStep> steps_;
    std::atomic<long> objects_{0};
    std::atomic<long> locks_{0};
};

// Base (or member) of every COM class of a library: a live instance keeps the library
// from answering DllCanUnloadNow with S_OK.
class ModuleObject {
public:
    ModuleObject() { ComModule::Instance().ObjectCreated(); }
    ModuleObject(const ModuleObject&) : ModuleObject() {}
    ModuleObject& operator=(const ModuleObject&) = default;
    ~ModuleObject() { ComModule::Instance().ObjectDestroyed(); }
};

// Registers a class while the library loads: one static instance per COM class unit.
// Units are initialised in link order, so a library lists them in its classes' order.
struct ClassRegistrar {
    explicit ClassRegistrar(ClassInfo info) { ComModule::Instance().AddClass(std::move(info)); }
};

// Names the library's type library while it loads and makes it known to the process until
// the library unloads: one static instance in its export unit.
class TypeLibraryRegistrar {
public:
    explicit TypeLibraryRegistrar(const comserver::TypeLibraryRecord& record);
    ~TypeLibraryRegistrar();
    TypeLibraryRegistrar(const TypeLibraryRegistrar&) = delete;
    TypeLibraryRegistrar& operator=(const TypeLibraryRegistrar&) = delete;

private:
    DWORD cookie_;
};

// Adds a registration step while the library loads.
struct RegistrationStepRegistrar {
    explicit RegistrationStepRegistrar(RegistrationStep step) {
        ComModule::Instance().AddRegistrationStep(std::move(step));
    }
};

} // namespace qz::comserver
