#pragma once
// The exception classes of the system. Messages are the system's own texts, kept verbatim (UTF-8).
#include <cstdint>
#include <stdexcept>
#include <string>

namespace qz {

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};

// A text that is not a number, date or other value of the kind asked for.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// A failed COM call, with the HRESULT it returned.
class EOleException : public Exception {
public:
    EOleException(const std::string& message, int32_t errorCode, const std::string& source = {})
        : Exception(message), errorCode_(errorCode), source_(source) {}
    int32_t ErrorCode() const { return errorCode_; }
    const std::string& Source() const { return source_; }

private:
    int32_t errorCode_;
    std::string source_;
};

// A file that cannot be opened, read or written.
class EInOutError : public Exception {
public:
    using Exception::Exception;
};

// A variant that cannot be turned into the type asked for, with the HRESULT of the conversion.
class EVariantError : public Exception {
public:
    EVariantError(const std::string& message, int32_t errorCode)
        : Exception(message), errorCode_(errorCode) {}
    int32_t ErrorCode() const { return errorCode_; }

private:
    int32_t errorCode_;
};

} // namespace qz
