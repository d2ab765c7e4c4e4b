/*
 * Keeps a page control's sheet list and its active sheet in step. Sheets join the list when built
 * and leave it when destroyed, and activating a sheet shows it and hides the rest.
 */
#include "platform/vcl/controls/ComCtrls.h"

#include "platform/rtl/AnsiStrings.h"

#include <algorithm>

namespace qz::vcl {

TTabSheet::TTabSheet(TPageControl& pages, std::string name)
    : TWinControl(pages, std::move(name)), pages_(&pages) {
    pages.pages_.push_back(this);
    // The first sheet added becomes active and visible; later ones start hidden.
    SetVisible(pages.active_ == nullptr);
    if (!pages.active_) pages.active_ = this;
}

TTabSheet::~TTabSheet() {
    std::erase(pages_->pages_, this);
    // When the active sheet is destroyed, the first remaining sheet becomes active, or none if no
    // sheet is left.
    if (pages_->active_ == this) pages_->active_ = pages_->pages_.empty() ? nullptr : pages_->pages_.front();
    if (pages_->active_) pages_->active_->SetVisible(true);
}

void TPageControl::SetActivePage(TTabSheet* page) {
    if (page && &page->PageControl() != this)
        throw EInvalidOperation("The sheet is not on this page control");
    active_ = page;
    for (TTabSheet* p : pages_) p->SetVisible(p == page);
}

int TPageControl::ActivePageIndex() const {
    const auto it = std::find(pages_.begin(), pages_.end(), active_);
    return it == pages_.end() ? -1 : static_cast<int>(it - pages_.begin());
}

void TPageControl::SetActivePageIndex(int index) {
    // An index out of range, such as -1, leaves no sheet active and hides every sheet.
    SetActivePage(index >= 0 && static_cast<std::size_t>(index) < pages_.size()
                      ? pages_[static_cast<std::size_t>(index)]
                      : nullptr);
}

void TPageControl::UserClick(std::string_view tab) {
    for (TTabSheet* p : pages_) {
        // Tabs with TabVisible off are skipped; a tab matches by caption or sheet name, ignoring
        // case.
        if (!p->TabVisible || !(rtl::SameText(p->Caption, tab) || rtl::SameText(p->Name(), tab))) continue;
        // Clicking the active tab fires no OnChange.
        if (p == active_) return;
        SetActivePage(p);
        Fire(OnChange);
        return;
    }
    throw EUserActionRefused("'" + Name() + "' has no tab '" + std::string(tab) + "'");
}

} // namespace qz::vcl
