#!/usr/bin/env python3
"""Writes the seed files of the dac targets: object values (an SDO geometry as the server
stand-in keeps it in a blob column) into corpus/dac_objectvalue_fuzz, and the date texts
stores keep into corpus/dac_datetext_fuzz."""
import os
import struct

MAGIC = b"QZOB"
NULL, INT, FLOAT, TEXT, BYTES, OBJECT, ARRAY = range(7)


def u32(n):
    return struct.pack("<I", n)


def text(s):
    b = s.encode() if isinstance(s, str) else s
    return u32(len(b)) + b


def obj(type_name, attributes):
    """attributes: (name, tag, value) in order."""
    out = text(type_name) + u32(len(attributes))
    for name, tag, value in attributes:
        out += text(name) + bytes([tag])
        if tag == INT:
            out += struct.pack("<q", value)
        elif tag == FLOAT:
            out += struct.pack("<d", value)
        elif tag in (TEXT, BYTES):
            out += text(value)
        elif tag == OBJECT:
            out += value
        elif tag == ARRAY:
            out += u32(len(value))
            for item in value:
                out += bytes([0 if item is None else 1]) + struct.pack("<d", 0 if item is None else item)
    return out


def sdo_point(x, y, z=None):
    return obj("MDSYS.SDO_POINT_TYPE", [("X", FLOAT, x), ("Y", FLOAT, y),
                                         ("Z", NULL, None) if z is None else ("Z", FLOAT, z)])


def sdo_geometry(gtype, srid, point=None, elem_info=None, ordinates=None):
    return obj("MDSYS.SDO_GEOMETRY", [
        ("SDO_GTYPE", INT, gtype), ("SDO_SRID", INT, srid),
        ("SDO_POINT", NULL, None) if point is None else ("SDO_POINT", OBJECT, point),
        ("SDO_ELEM_INFO", ARRAY, elem_info or []), ("SDO_ORDINATES", ARRAY, ordinates or [])])


OBJECT_VALUES = {
    "point": sdo_geometry(2001, 31256, point=sdo_point(1.5, 2.5)),
    "point_3d": sdo_geometry(3001, 31256, point=sdo_point(1, 2, 3)),
    "polygon_with_hole": sdo_geometry(2003, 31256, elem_info=[1, 1003, 1, 11, 2003, 1],
                                      ordinates=[0, 0, 10, 0, 10, 10, 0, 10, 0, 0, 2, 2, 3, 3, 3, 2, 2, 2]),
    "rectangle": sdo_geometry(2003, 31256, elem_info=[1, 1003, 3], ordinates=[0, 0, 10, 10]),
    "null_ordinate": sdo_geometry(2002, 0, elem_info=[1, 2, 1], ordinates=[0, None, 5, 5]),
    "text_and_bytes": obj("QZ.TEXT_TYPE", [("TEXT", TEXT, "Grundstück 12/3"), ("RAW", BYTES, b"\x00\xff"),
                                            ("NOTHING", NULL, None)]),
    "nested": obj("QZ.OUTER", [("INNER", OBJECT, obj("QZ.INNER", [("DEEPER", OBJECT, sdo_point(0, 0))]))]),
    "empty": obj("", []),
}

DATE_TEXTS = {
    "date": "2024-09-19",
    "datetime_t": "2024-09-19T10:15:00",
    "datetime_blank": "2024-09-19 10:15",
    "geopackage_millis": "2024-09-19T10:15:00.123Z",
    "time": "10:15:00.5",
    "leap_day": "2024-02-29T00:00:00Z",
    "leap_second": "2016-12-31T23:59:60Z",
    "leap_second_last_day": "9999-12-31T23:59:60Z",
    "before_epoch": "1899-12-29T06:00:00",
    "first_year": "0001-01-01T00:00:00.000Z",
    "blanks_around": "  2024-09-19  ",
}


def write(folder, seeds, encode):
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", folder)
    os.makedirs(out, exist_ok=True)
    for name, value in seeds.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(encode(value))


def main():
    write("dac_objectvalue_fuzz", OBJECT_VALUES, lambda v: MAGIC + v)
    write("dac_datetext_fuzz", DATE_TEXTS, lambda v: v.encode())


if __name__ == "__main__":
    main()
