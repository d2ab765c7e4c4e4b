/*
 * Supplies the dispatch tables of the host application and of its outgoing event interface, plus
 * the lookup for each event's argument count. Application rows take their ids from the AppDispid
 * constants, while event rows use the plain ids 1 to 23 in declaration order. Each table is a
 * function-local static, built on first use.
 */
#include "platform/gmapi/Application.h"

#include <array>

namespace qz::gmapi {

const ole::DispatchTable<DGMApplication>& DGMApplication::Dispatch() {
    using A = DGMApplication;
    // Working is the only member here with both a get and a put row, and both use id 28. Every
    // other row is a method or a read-only property.
    static const ole::DispatchTable<DGMApplication> table{
        ole::PropGet("Document", AppDispid::Document, &A::get_Document),
        ole::PropGet("Left", AppDispid::Left, &A::get_Left),
        ole::PropGet("Top", AppDispid::Top, &A::get_Top),
        ole::PropGet("ActiveWindow", AppDispid::ActiveWindow, &A::get_ActiveWindow),
        ole::Method("SetStatusText", AppDispid::SetStatusText, &A::raw_SetStatusText),
        ole::Method("CreateService", AppDispid::CreateService, &A::raw_CreateService),
        ole::PropGet("hWnd", AppDispid::hWnd, &A::get_hWnd),
        ole::PropGet("Working", AppDispid::Working, &A::get_Working),
        ole::PropPut("Working", AppDispid::Working, &A::put_Working),
        ole::Method("BeginWork", AppDispid::BeginWork, &A::raw_BeginWork),
        ole::Method("Idle", AppDispid::Idle, &A::raw_Idle),
        ole::Method("EndWork", AppDispid::EndWork, &A::raw_EndWork),
        ole::Method("ProgressBegin", AppDispid::ProgressBegin, &A::raw_ProgressBegin),
        ole::Method("ProgressRange", AppDispid::ProgressRange, &A::raw_ProgressRange),
        ole::Method("ProgressPosition", AppDispid::ProgressPosition, &A::raw_ProgressPosition),
        ole::Method("ProgressEnd", AppDispid::ProgressEnd, &A::raw_ProgressEnd),
        ole::Method("RunCommand", AppDispid::RunCommand, &A::raw_RunCommand)};
    return table;
}

const ole::DispatchTable<IGMApplicationEvents>& IGMApplicationEvents::Dispatch() {
    using E = IGMApplicationEvents;
    // The rows cover ids 1 to 23 with no gaps, the same range ApplicationEventArgumentCount
    // accepts. The number in each name equals its id.
    static const ole::DispatchTable<IGMApplicationEvents> table{
        ole::Method("Event1", 1, &E::Event1),    ole::Method("Event2", 2, &E::Event2),
        ole::Method("Event3", 3, &E::Event3),    ole::Method("Event4", 4, &E::Event4),
        ole::Method("Event5", 5, &E::Event5),    ole::Method("Event6", 6, &E::Event6),
        ole::Method("Event7", 7, &E::Event7),    ole::Method("Event8", 8, &E::Event8),
        ole::Method("Event9", 9, &E::Event9),    ole::Method("Event10", 10, &E::Event10),
        ole::Method("Event11", 11, &E::Event11), ole::Method("Event12", 12, &E::Event12),
        ole::Method("Event13", 13, &E::Event13), ole::Method("Event14", 14, &E::Event14),
        ole::Method("Event15", 15, &E::Event15), ole::Method("Event16", 16, &E::Event16),
        ole::Method("Event17", 17, &E::Event17), ole::Method("Event18", 18, &E::Event18),
        ole::Method("Event19", 19, &E::Event19), ole::Method("Event20", 20, &E::Event20),
        ole::Method("Event21", 21, &E::Event21), ole::Method("Event22", 22, &E::Event22),
        ole::Method("Event23", 23, &E::Event23)};
    return table;
}

int ApplicationEventArgumentCount(DISPID dispid) {
    // Entry k - 1 holds the argument count of event k and must match EventK's parameter list. For
    // example, dispid 19 reads counts[18] = 9, the nine VARIANTs of Event19, and dispid 8 reads
    // counts[7] = 0.
    static constexpr std::array<int, 23> counts{2, 1, 2, 1, 1, 1, 1, 0, 1, 2, 2, 2,
                                                2, 2, 2, 2, 1, 6, 9, 2, 2, 2, 0};
    // The range test comes before the subtraction and cast, so an id of 0, a negative id or an id
    // above 23 returns -1. Without it, a negative difference cast to size_t would wrap to a huge
    // index.
    return dispid >= 1 && dispid <= 23 ? counts[static_cast<std::size_t>(dispid - 1)] : -1;
}

} // namespace qz::gmapi
