#pragma once
// The page control and its tab sheets: one sheet shows at a time; the controls of the
// other sheets are hidden with it.
#include "platform/vcl/forms/Controls.h"

namespace qz::vcl {

class TPageControl;

class TTabSheet : public TWinControl {
public:
    TTabSheet(TPageControl& pages, std::string name);
    ~TTabSheet() override;
    std::string Caption;
    bool TabVisible = true;
    TPageControl& PageControl() const { return *pages_; }

private:
    TPageControl* pages_;
};

// ActivePage set in code fires nothing; the user's click on another tab fires OnChange.
class TPageControl : public TWinControl {
public:
    TPageControl(TWinControl& parent, std::string name) : TWinControl(parent, std::move(name)) {}

    std::size_t PageCount() const { return pages_.size(); }
    TTabSheet& Pages(std::size_t i) const { return *pages_.at(i); }
    TTabSheet* ActivePage() const { return active_; }
    void SetActivePage(TTabSheet* page);
    int ActivePageIndex() const;
    void SetActivePageIndex(int index);
    TNotifyEvent OnChange;

protected:
    void UserClick(std::string_view tab) override; // the tab's caption or the sheet's name

private:
    friend class TTabSheet;
    std::vector<TTabSheet*> pages_;
    TTabSheet* active_ = nullptr;
};

} // namespace qz::vcl
