/*
 * Builds each interface's dispatch table once, on its first call, mapping names and dispatch ids
 * to IShape, IShapeEx and ILabel members; IShapeEx's table starts from IShape's and adds Area at
 * 100.
 */
#include "tests/platform/ole/TestShapes.h"

namespace qz::ole::test {

const DispatchTable<IShape>& IShape::Dispatch() {
    // Name and Parent each take one id twice, once for each kind of access; Value takes
    // DISPID_VALUE, the default member.
    static const DispatchTable<IShape> table{
        PropGet("Name", 1, &IShape::get_Name),
        PropPut("Name", 1, &IShape::put_Name),
        PropGet("Count", 2, &IShape::get_Count),
        PropGet("Visible", 3, &IShape::get_Visible),
        Method("Scale", 4, &IShape::Scale),
        Method("Find", 5, &IShape::Find),
        Method("Fail", 6, &IShape::Fail),
        PropGet("Parent", 7, &IShape::get_Parent),
        PropPutRef("Parent", 7, &IShape::putref_Parent),
        PropGet("Value", DISPID_VALUE, &IShape::get_Value),
    };
    return table;
}

const DispatchTable<IShapeEx>& IShapeEx::Dispatch() {
    static const DispatchTable<IShapeEx> table{IShape::Dispatch(), {Method("Area", 100, &IShapeEx::Area)}};
    return table;
}

const DispatchTable<ILabel>& ILabel::Dispatch() {
    // ILabel uses id 1 again in its own table, separate from IShape's.
    static const DispatchTable<ILabel> table{PropGet("Caption", 1, &ILabel::Caption)};
    return table;
}

} // namespace qz::ole::test
