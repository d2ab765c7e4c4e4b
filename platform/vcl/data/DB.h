#pragma once
// The data source between a dataset and the data controls. The datasets of platform/dac
// raise no events, so whoever opens, closes or re-reads a dataset tells its data source
// (ActiveChanged); the linked controls then start over (a grid drops its selection).
#include "platform/dac/DataSet.h"
#include "platform/vcl/forms/Controls.h"

#include <vector>

namespace qz::vcl {

class TDataSource;

// A control's link to a data source.
class TDataLink {
public:
    virtual ~TDataLink();
    TDataSource* DataSource() const { return source_; }
    void SetDataSource(TDataSource* source);
    dac::DataSet* DataSet() const;

protected:
    virtual void ActiveChanged() {}

private:
    friend class TDataSource;
    TDataSource* source_ = nullptr;
};

class TDataSource : public TComponent {
public:
    TDataSource(TCustomForm& form, std::string name) : TComponent(&form, std::move(name)) {}
    ~TDataSource() override;

    dac::DataSet* DataSet = nullptr;
    // The dataset was opened, closed or read again.
    void ActiveChanged();

private:
    friend class TDataLink;
    std::vector<TDataLink*> links_;
};

} // namespace qz::vcl
