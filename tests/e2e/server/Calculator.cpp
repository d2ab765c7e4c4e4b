// The test library's classes: two calculators sharing one coclass, and a single-threaded
// control-like class. Registration order is unit order: first, then second, then plain.
#include "tests/e2e/Calculator.h"

#include <string>

#include "platform/comserver/ComClass.h"
#include "platform/rtl/Exception.h"

namespace qz::e2e {

// Builds the ICalculator dispatch table once, as a function-local static, mapping the Name
// property and the Add and Divide methods to their dispids; every call returns that same table.
const ole::DispatchTable<ICalculator>& ICalculator::Dispatch() {
    static const ole::DispatchTable<ICalculator> table{
        ole::PropGet("Name", kDispidName, &ICalculator::get_Name),
        ole::Method("Add", kDispidAdd, &ICalculator::Add),
        ole::Method("Divide", kDispidDivide, &ICalculator::Divide)};
    return table;
}

namespace {

// Each class derives from this template with itself as Self, so the three classes share one
// implementation and differ only in the kName that get_Name returns.
template <class Self>
class TCalculatorBase : public ole::ComObject<Self, ICalculator, ISupportErrorInfo>,
                        public comserver::ModuleObject {
public:
    HRESULT get_Name(BSTR* value) override {
        // A null out-pointer is refused with E_POINTER before anything is written.
        if (!value) return E_POINTER;
        *value = ole::BstrFromUtf8(Self::kName);
        return S_OK;
    }
    HRESULT Add(LONG a, LONG b, LONG* sum) override {
        if (!sum) return E_POINTER;
        *sum = a + b;
        return S_OK;
    }
    HRESULT Divide(double a, double b, double* quotient) override {
        // Divide runs inside ole::ComBoundary with the calculator ProgID; a zero divisor throws
        // before *quotient is written, so Divide(6, 0) leaves it untouched while Divide(6, 3)
        // stores 2.
        return ole::ComBoundary(kCalculatorProgId, [&] {
            if (b == 0) throw qz::Exception("Division durch Null");
            *quotient = a / b;
        });
    }
};

class TCalculatorFirst final : public TCalculatorBase<TCalculatorFirst> {
public:
    static constexpr const char* kName = "first";
};

class TCalculator final : public TCalculatorBase<TCalculator> {
public:
    static constexpr const char* kName = "second";
};

class TPlain final : public TCalculatorBase<TPlain> {
public:
    static constexpr const char* kName = "plain";
};

// Both this registrar and secondClass use CLSID_Calculator and kCalculatorProgId; only this one
// gives an interface help string.
const comserver::ClassRegistrar firstClass{{.clsid = CLSID_Calculator,
                                            .progId = kCalculatorProgId,
                                            .description = "Calculator Objekt",
                                            .create = comserver::CreatorOf<TCalculatorFirst>(),
                                            .defaultInterface = &ole::InterfaceTypeOf<ICalculator>(),
                                            .interfaceHelpString = "Rechner"}};

const comserver::ClassRegistrar secondClass{{.clsid = CLSID_Calculator,
                                             .progId = kCalculatorProgId,
                                             .description = "Calculator Objekt",
                                             .create = comserver::CreatorOf<TCalculator>(),
                                             .defaultInterface = &ole::InterfaceTypeOf<ICalculator>()}};

// The plain class registers as single-instance and single-threaded, with control registration from
// kPlainMiscStatus and kPlainToolboxBitmap, and still exposes ICalculator as its default
// interface.
const comserver::ClassRegistrar plainClass{
    {.clsid = CLSID_Plain,
     .progId = kPlainProgId,
     .description = "Plain Objekt",
     .instancing = comserver::Instancing::SingleInstance,
     .threading = comserver::ThreadingModel::Single,
     .create = comserver::CreatorOf<TPlain>(),
     .control = comserver::ControlRegistration{kPlainMiscStatus, kPlainToolboxBitmap},
     .defaultInterface = &ole::InterfaceTypeOf<ICalculator>()}};

} // namespace
} // namespace qz::e2e
