/*
 * An in-process data server for tests that writes each call it handles into one shared journal and
 * keeps a store of edits and transaction state per location name. A TJournalDatabase is bound to a
 * location by OpenDatabase and hands out a TJournalProperties through
 * GetExtension("ExtendedPropertySet"). Setting TransactionEdit to True on that property set arms
 * exactly one following BeginTrans, CommitTrans or Rollback; without it the call is only journaled
 * as ignored. Tests put edits in with EditAt: inside a transaction they wait in pending, otherwise
 * they go straight to committed, and CommitTrans, Rollback and Close settle the pending ones.
 * Stores and journal are function statics shared by every object until ResetJournalDataServer
 * clears them.
 */
#include "tests/commands/orvada/JournalDataServer.h"

#include "host/common/ComOut.h"
#include "platform/comserver/ComModule.h"
#include "platform/gdo/ExtendedPropertySet.h"
#include "platform/ole/activation/Activation.h"
#include "platform/ole/objects/ComObject.h"
#include "platform/rtl/Exception.h"
#include "tests/support/InProcessClass.h"
#include "typelibs/QZGDO_TLB.h"

#include <memory>

namespace qz::test {

namespace {

using host::HostCall;
// Source name handed to every HostCall in this file.
constexpr const char* kSource = "JournalGDO";
// Fixed class id under which RegisterJournalDataServer registers the database class.
constexpr CLSID CLSID_JournalDataServer = MakeGuid("{2B7C11E4-9D3A-4C0F-8E55-6A1F0C9D3E21}");

// Created on first use. Lookups through operator[] create a missing store, so any location name
// has a store as soon as it is touched.
std::map<std::string, JournalStore>& Stores() {
    static std::map<std::string, JournalStore> stores;
    return stores;
}

// Every journal line has the form "location: call", for example "Kataster: BeginTrans ignored".
void Note(const std::string& location, const std::string& call) {
    DataServerJournal().push_back(location + ": " + call);
}

// Fails the call when the location says so (and counts the failure down).
void MayFail(const std::string& location, const std::string& call) {
    // fail maps a call name to how many more times it must fail. With fail["CommitTrans"] = 1, the
    // first CommitTrans is journaled as "CommitTrans failed" and throws, the count drops to 0, and
    // the second CommitTrans runs normally.
    JournalStore& s = JournalStoreAt(location);
    auto it = s.fail.find(call);
    if (it == s.fail.end() || it->second <= 0) return;
    --it->second;
    Note(location, call + " failed");
    throw Exception(call + " auf " + location + " fehlgeschlagen");
}

// Property set for one location. Only SetPropertyValue does anything; every other member returns
// E_NOTIMPL.
class TJournalProperties final
    : public ole::ComObject<TJournalProperties, gdo::ExtendedPropertySet, ISupportErrorInfo> {
public:
    explicit TJournalProperties(std::string location) : location_(std::move(location)) {}
    HRESULT raw_GetPropertyValue(BSTR, VARIANT*) override { return E_NOTIMPL; }
    HRESULT raw_SetPropertyValue(BSTR name, VARIANT value, LONG* status) override {
        return HostCall(kSource, [&] {
            const std::string n = ole::Utf8FromBstr(name);
            // Booleans are journaled as True or False. Any other variant goes through VariantText.
            const std::string v =
                value.vt == VT_BOOL ? (value.boolVal ? "True" : "False") : host::VariantText(value);
            Note(location_, n + "=" + v);
            // The assignment is journaled before MayFail runs. A scripted failure therefore shows
            // up as both the assignment and "TransactionEdit failed", and the flag is left
            // unchanged.
            if (n == "TransactionEdit") {
                MayFail(location_, n);
                // Any text other than "True" clears the flag.
                JournalStoreAt(location_).transactionEdit = v == "True";
            }
            // A null status pointer is accepted and left alone.
            if (status) *status = 0;
        });
    }
    HRESULT get_Count(LONG*) override { return E_NOTIMPL; }
    HRESULT get_Item(VARIANT, gdo::GMProperty**) override { return E_NOTIMPL; }
    HRESULT raw_Add(IDispatch*) override { return E_NOTIMPL; }
    HRESULT raw_Remove(VARIANT, LONG*) override { return E_NOTIMPL; }
    HRESULT get__NewEnum(IUnknown**) override { return E_NOTIMPL; }
    HRESULT raw_Append(IDispatch*) override { return E_NOTIMPL; }

private:
    std::string location_;
};

// Database object. Its state lives in the store of location_, so two objects opened on the same
// name share transactions and edits.
class TJournalDatabase final
    : public ole::ComObject<TJournalDatabase, QZGDO_TLB::IGDatabaseQZ, ISupportErrorInfo> {
public:
    HRESULT get_CollatingOrder(LONG*) override { return E_NOTIMPL; }
    HRESULT get_Connect(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_GAliasTable(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_GErrors(gdo::GErrors**) override { return E_NOTIMPL; }
    HRESULT get_GRecordsets(gdo::GRecordsets**) override { return E_NOTIMPL; }
    HRESULT get_GTableDefs(gdo::GTableDefs**) override { return E_NOTIMPL; }
    // The name is the location passed to OpenDatabase.
    HRESULT get_Name(BSTR* v) override {
        return HostCall(kSource, [&] { host::HandOutText(location_, v); });
    }
    HRESULT get_SchemaUpdatable(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT get_SQLConformance(LONG*) override { return E_NOTIMPL; }
    HRESULT get_Transactions(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT get_Updatable(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT get_Version(BSTR*) override { return E_NOTIMPL; }
    // As the data server with transaction editing on: a transaction call right after
    // "TransactionEdit" was set True takes effect; any other is ignored.
    HRESULT raw_BeginTrans() override {
        return Transaction("BeginTrans", [](JournalStore& s) { s.inTrans = true; });
    }
    HRESULT raw_ClearModificationLog(VARIANT) override { return E_NOTIMPL; }
    // Closing drops an open transaction with its pending edits and journals the loss. Committed
    // edits and the TransactionEdit flag are kept.
    HRESULT raw_Close() override {
        return HostCall(kSource, [&] {
            JournalStore& s = JournalStoreAt(location_);
            if (s.inTrans) Note(location_, "Close (transaction lost)");
            s.inTrans = false;
            s.pending.clear();
        });
    }
    HRESULT raw_CommitTrans(VARIANT) override {
        return Transaction("CommitTrans", [](JournalStore& s) {
            // Pending edits are appended in the order EditAt received them.
            s.committed.insert(s.committed.end(), s.pending.begin(), s.pending.end());
            s.pending.clear();
            s.inTrans = false;
            s.uncommited = false;
        });
    }
    HRESULT raw_CreateDatabase(BSTR, BSTR, VARIANT) override { return E_NOTIMPL; }
    HRESULT raw_CreateTableDef(VARIANT, gdo::GTableDef**) override { return E_NOTIMPL; }
    // Each call builds a new property set bound to the current location. Any other extension name
    // throws.
    HRESULT raw_GetExtension(BSTR name, IDispatch** value) override {
        return HostCall(kSource, [&] {
            if (ole::Utf8FromBstr(name) != "ExtendedPropertySet") throw Exception("no such extension");
            host::HandOut(ole::MakeComObject<TJournalProperties>(location_), value);
        });
    }
    // Rebinds this object to the named location and creates that location's store.
    HRESULT raw_OpenDatabase(BSTR name, VARIANT, VARIANT, VARIANT, VARIANT) override {
        return HostCall(kSource, [&] {
            location_ = ole::Utf8FromBstr(name);
            JournalStoreAt(location_);
        });
    }
    HRESULT raw_OpenRecordset(BSTR, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, gdo::GRecordset**) override {
        return E_NOTIMPL;
    }
    HRESULT raw_Rollback() override {
        return Transaction("Rollback", [](JournalStore& s) {
            s.pending.clear();
            s.inTrans = false;
            s.uncommited = false;
        });
    }
    HRESULT raw_GetPrimKeyFieldName(BSTR, BSTR*) override { return E_NOTIMPL; }
    HRESULT raw_GetOrvada_Kennung(BSTR, BSTR*) override { return E_NOTIMPL; }
    HRESULT raw_Zeitbezug() override { return E_NOTIMPL; }
    HRESULT raw_ZeigeAttribute(BSTR, BSTR, BSTR, BSTR, VARIANT_BOOL, VARIANT_BOOL) override {
        return E_NOTIMPL;
    }
    // The query is journaled before it may fail. Unlike MayFail, failUncommited is not counted
    // down, so every query fails while it is set. The answer is the flag that EditAt sets inside a
    // transaction and that commit and rollback clear.
    HRESULT raw_Uncommited(VARIANT_BOOL* value) override {
        return HostCall(kSource, [&] {
            JournalStore& s = JournalStoreAt(location_);
            Note(location_, "Uncommited");
            if (s.failUncommited) throw Exception("Abfrage der Änderungen fehlgeschlagen");
            host::HandOutValue(host::AsVariantBool(s.uncommited), value);
        });
    }

private:
    // Shared path of the three transaction calls: a scripted failure comes first, then the check
    // for an armed TransactionEdit, then the check for an open transaction for commit and
    // rollback. Only then is the call journaled and applied. BeginTrans during an open transaction
    // just sets inTrans again and keeps the pending edits.
    template <class F> HRESULT Transaction(const char* call, F effect) {
        return HostCall(kSource, [&] {
            JournalStore& s = JournalStoreAt(location_);
            MayFail(location_, call);
            if (!s.transactionEdit) {
                Note(location_, std::string(call) + " ignored");
                return;
            }
            // The flag is used up even when the call is then rejected. After TransactionEdit=True
            // and a CommitTrans with no open transaction, a following BeginTrans is ignored until
            // the flag is set again.
            s.transactionEdit = false;
            if (std::string(call) != "BeginTrans" && !s.inTrans) {
                Note(location_, std::string(call) + " without transaction");
                return;
            }
            Note(location_, call);
            effect(s);
        });
    }

    std::string location_;
};

} // namespace

// One journal shared by every location, in call order.
std::vector<std::string>& DataServerJournal() {
    static std::vector<std::string> journal;
    return journal;
}

// Creates the store on first use. References into std::map stay valid while other stores are
// added.
JournalStore& JournalStoreAt(const std::string& location) {
    return Stores()[location];
}

// Empties every store and the journal. The fixture is expected to call this between tests because
// both live for the whole process.
void ResetJournalDataServer() {
    Stores().clear();
    DataServerJournal().clear();
}

// Inside a transaction the edit waits in pending and marks the store uncommitted. Otherwise it
// counts as committed at once.
void EditAt(const std::string& location, const std::string& edit) {
    JournalStore& s = JournalStoreAt(location);
    if (s.inTrans) {
        s.pending.push_back(edit);
        s.uncommited = true;
    } else {
        s.committed.push_back(edit);
    }
}

// Registers the database class under progId so the command under test can create it in process.
void RegisterJournalDataServer(const char* progId) {
    RegisterInProcess<TJournalDatabase>(CLSID_JournalDataServer, progId);
}

} // namespace qz::test
