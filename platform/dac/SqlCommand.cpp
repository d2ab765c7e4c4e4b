/*
 * Keeps the parameter list in step with the SQL lines, rescanning names only when the joined text
 * differs from the last scanned text, before preparing or executing.
 */
#include "platform/dac/SqlCommand.h"

namespace qz::dac {

ParamList& SqlCommand::Params() {
    std::string text = sql_.Text();
    if (text != scannedText_) {
        params_.Rebuild(ScanParamNames(text));
        scannedText_ = std::move(text);
    }
    return params_;
}

void SqlCommand::Prepare() {
    Params();
    conn_->Prepare(scannedText_);
    prepared_ = scannedText_;
}

void SqlCommand::Execute() {
    Params();
    rowsAffected_ = conn_->ExecSQL(scannedText_, params_);
}

} // namespace qz::dac
