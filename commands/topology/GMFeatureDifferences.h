#pragma once
// The pieces of the difference engine's walk over the key-sorted source and target: which side
// a pair of current keys belongs to, the check that each side's keys really come in the order
// the walk relies on, and the filter that reopens the target on the one record to delete.
// Keys are compared in the one Variant order the sort pipe uses (platform/ole/VariantCompare.h).
#include "platform/ole/Variant.h"

#include <optional>
#include <string>
#include <string_view>

namespace qz {

// CompareKeys: 2 when the target is at its end; else 1 when the source is at its end; else 0
// for equal keys, 1 when the target key is lower (a target record without source), 2 when it
// is higher (a source record without target).
int CompareKeys(bool zielEof, bool quelleEof, const VARIANT& keyZ, const VARIANT& keyQ);

// The keys one side delivers, checked as they come: a key lower than the one before means the
// sort and the comparison disagree (the walk would pair the wrong records), and with Eindeutig
// a repeated key would update, insert or delete the wrong record. Either ends the run.
class TKeyFolge {
public:
    TKeyFolge(std::string seite, bool eindeutig) : seite_(std::move(seite)), eindeutig_(eindeutig) {}
    // Raises with a message naming the side and both keys.
    void Pruefe(const VARIANT& key);

private:
    std::string seite_;
    bool eindeutig_;
    std::optional<ole::Variant> letzter_;
};

// The filter that selects the target records with that key: the key field as a plain name or
// quoted, the value as a literal (numbers invariant with round-trip precision, texts quoted
// with their quotes doubled). A numeric key field takes only numbers; a key without value
// (empty, null) selects no record and is refused.
std::string DeleteFilter(std::string_view keyField, const VARIANT& key, bool keyIsNumeric);

// A key as the messages show it.
std::string KeyText(const VARIANT& key);

} // namespace qz
