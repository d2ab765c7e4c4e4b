#pragma once
// TOracleWriterStruktur: the writer base of the Oracle back end, the store writer with an
// Oracle session and the further column names an Oracle UPDATE may set.
#include "foundation/io/WriterStruktur.h"
#include "platform/dac/Connection.h"

#include <string>

namespace qz {

class TOracleWriterStruktur : public TWriterStruktur {
public:
    TOracleWriterStruktur();

    dac::Connection* Session() const { return FSession; }
    // Also drops what a subclass prepared on the old session.
    virtual void SetSession(dac::Connection* Value) { FSession = Value; }

    const std::string& KeyFieldName2() const { return FKeyFieldName2; }
    void SetKeyFieldName2(const std::string& v) { FKeyFieldName2 = v; }
    const std::string& TextFieldName() const { return FTextFieldName; }
    void SetTextFieldName(const std::string& v) { FTextFieldName = v; }
    const std::string& RotationFieldName() const { return FRotationFieldName; }
    void SetRotationFieldName(const std::string& v) { FRotationFieldName = v; }
    const std::string& TextBlobFieldName() const { return FTextBlobFieldName; }
    void SetTextBlobFieldName(const std::string& v) { FTextBlobFieldName = v; }

protected:
    dac::Connection* FSession = nullptr;
    std::string FKeyFieldName2;
    std::string FTextFieldName = "TEXT";
    std::string FRotationFieldName = "DREHUNG";
    std::string FTextBlobFieldName = "Text";
};

} // namespace qz
