#pragma once
// TDummyCS: the temporary metadata database of one database object.
namespace qz {

class TDummyCS {
public:
    virtual ~TDummyCS() = default;
};

} // namespace qz
