#pragma once
// A list of strings as the controls hold them: items of a combo box or radio group, the
// name=value lines of a value list. Sorted lists keep their order by the locale's
// comparison without regard to case; searches ignore case as the desktop library's do.
// Each item carries an object (a number the program attaches) and two flags of the list box
// showing it (selected, checked); they move with their item when the list is sorted or
// changed and start as 0/false.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::vcl {

class TStrings {
public:
    TStrings() = default;
    TStrings(std::initializer_list<std::string> items);

    std::size_t Count() const { return items_.size(); }
    const std::string& operator[](std::size_t i) const { return items_.at(i); }
    const std::vector<std::string>& Items() const { return items_; }
    // The position it went to (its sorted place in a sorted list).
    std::size_t Add(std::string item);
    std::size_t AddObject(std::string item, std::intptr_t object);
    void Insert(std::size_t index, std::string item); // refused by a sorted list
    void Delete(std::size_t index);
    void Clear();
    void Assign(std::vector<std::string> items);
    // The first item equal to `s` without regard to letter case; -1 when there is none.
    int IndexOf(std::string_view s) const;

    std::intptr_t Objects(std::size_t i) const { return data_.at(i).object; }
    void SetObject(std::size_t i, std::intptr_t object) { data_.at(i).object = object; }
    bool Selected(std::size_t i) const { return data_.at(i).selected; }
    void SetSelected(std::size_t i, bool on) { data_.at(i).selected = on; }
    bool State(std::size_t i) const { return data_.at(i).checked; }
    void SetState(std::size_t i, bool on) { data_.at(i).checked = on; }

    bool Sorted() const { return sorted_; }
    void SetSorted(bool on);

    // name=value lines: the name of line i, the value of the first line with that name
    // (empty when there is none), and setting it (a new line when there is none).
    std::string Names(std::size_t i) const;
    std::string ValueFromIndex(std::size_t i) const;
    std::string Values(std::string_view name) const;
    void SetValue(std::string_view name, std::string value);
    int IndexOfName(std::string_view name) const;

    // Called after every change (the owning control keeps its state in step).
    std::function<void()> OnChange;

private:
    struct ItemData {
        std::intptr_t object = 0;
        bool selected = false;
        bool checked = false;
    };
    void Changed();
    void SortItems();
    std::vector<std::string> items_;
    std::vector<ItemData> data_; // parallel to items_
    bool sorted_ = false;
};

} // namespace qz::vcl
