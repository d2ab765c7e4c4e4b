/*
 * Maps GError's read-only properties, kGdoBase + 0 to + 4, and GErrors' Item to their virtual
 * methods.
 */
#include "platform/gdo/GError.h"

namespace qz::gdo {

const ole::DispatchTable<GError>& GError::Dispatch() {
    static const ole::DispatchTable<GError> table{
        ole::PropGet("Description", kGdoBase + 0, &GError::get_Description),
        ole::PropGet("HelpContext", kGdoBase + 1, &GError::get_HelpContext),
        ole::PropGet("HelpFile", kGdoBase + 2, &GError::get_HelpFile),
        ole::PropGet("Number", kGdoBase + 3, &GError::get_Number),
        ole::PropGet("Source", kGdoBase + 4, &GError::get_Source)};
    return table;
}

const ole::DispatchTable<GErrors>& GErrors::Dispatch() {
    // Starts from the collection entries Count and _NewEnum and adds only Item at DISPID_VALUE, so
    // a default-member call with a position reaches Item.
    static const ole::DispatchTable<GErrors> table{_IGCollection::Dispatch(),
                                                   {ole::PropGet("Item", DISPID_VALUE, &GErrors::get_Item)}};
    return table;
}

} // namespace qz::gdo
