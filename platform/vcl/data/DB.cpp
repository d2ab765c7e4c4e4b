/*
 * Links and data sources point at each other. Each side undoes its half when it is destroyed, so
 * neither keeps a pointer to a destroyed partner.
 */
#include "platform/vcl/data/DB.h"

#include <algorithm>

namespace qz::vcl {

TDataLink::~TDataLink() {
    SetDataSource(nullptr);
}

void TDataLink::SetDataSource(TDataSource* source) {
    if (source_ == source) return;
    if (source_) std::erase(source_->links_, this);
    source_ = source;
    if (source_) source_->links_.push_back(this);
    ActiveChanged();
}

dac::DataSet* TDataLink::DataSet() const {
    return source_ ? source_->DataSet : nullptr;
}

TDataSource::~TDataSource() {
    for (TDataLink* link : links_) link->source_ = nullptr;
}

void TDataSource::ActiveChanged() {
    // Loops over a copy, because a link's handler may change its data source and so change links_.
    const std::vector<TDataLink*> links = links_;
    for (TDataLink* link : links) link->ActiveChanged();
}

} // namespace qz::vcl
