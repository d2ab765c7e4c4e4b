/*
 * Declares ADO's enumerations as unscoped enums on int32_t. Each name converts to the 32-bit
 * number it carries, and numbers read from callers or files compare against the names directly.
 * Because the underlying type is fixed, a number with no listed name can still be held.
 */
#pragma once
// ADO's enumerations with their Windows values, as callers and stored files know them.
#include <cstdint>

namespace qz::ado {

enum DataTypeEnum : int32_t {
    adEmpty = 0,
    adSmallInt = 2,
    adInteger = 3,
    adSingle = 4,
    adDouble = 5,
    adCurrency = 6,
    adDate = 7,
    adBSTR = 8,
    adIDispatch = 9,
    adError = 10,
    adBoolean = 11,
    adVariant = 12,
    adIUnknown = 13,
    adDecimal = 14,
    adTinyInt = 16,
    adUnsignedTinyInt = 17,
    adUnsignedSmallInt = 18,
    adUnsignedInt = 19,
    adBigInt = 20,
    adUnsignedBigInt = 21,
    adGUID = 72,
    adBinary = 128,
    adChar = 129,
    adWChar = 130,
    adNumeric = 131,
    adDBDate = 133,
    adDBTime = 134,
    adDBTimeStamp = 135,
    adVarNumeric = 139,
    adVarChar = 200,
    adLongVarChar = 201,
    adVarWChar = 202,
    adLongVarWChar = 203,
    adVarBinary = 204,
    adLongVarBinary = 205,
};

enum CursorTypeEnum : int32_t {
    // Across the cursor, lock, isolation and command enumerations, -1 means the caller set no
    // value.
    adOpenUnspecified = -1,
    adOpenForwardOnly = 0,
    adOpenKeyset = 1,
    adOpenDynamic = 2,
    adOpenStatic = 3,
};

enum LockTypeEnum : int32_t {
    adLockUnspecified = -1,
    adLockReadOnly = 1,
    adLockPessimistic = 2,
    adLockOptimistic = 3,
    adLockBatchOptimistic = 4,
};

enum CursorLocationEnum : int32_t {
    adUseServer = 2,
    adUseClient = 3,
};

enum IsolationLevelEnum : int32_t {
    adXactUnspecified = -1,
    adXactChaos = 16,
    adXactReadUncommitted = 256,
    adXactReadCommitted = 4096,
    adXactRepeatableRead = 65536,
    adXactSerializable = 1048576,
};

// Options of Connection.Execute, Command.Execute and Recordset.Open. ADO keeps the
// execute option in an enumeration of its own; it sits here so the two combine with |.
enum CommandTypeEnum : int32_t {
    // Apart from -1, these values are distinct single bits. So adCmdText | adExecuteNoRecords
    // gives 129, and masking with 128 recovers the execute option.
    adCmdUnspecified = -1,
    adCmdText = 1,
    adCmdTable = 2,
    adCmdStoredProc = 4,
    adCmdUnknown = 8,
    adExecuteNoRecords = 128,
    adCmdTableDirect = 512,
};

enum ObjectStateEnum : int32_t {
    adStateClosed = 0,
    adStateOpen = 1,
};

enum EditModeEnum : int32_t {
    adEditNone = 0,
    adEditInProgress = 1,
    adEditAdd = 2,
    adEditDelete = 4,
};

// These are bit flags meant to be ORed together: a nullable long field that may defer is 0x80 |
// 0x2 | 0x20 | 0x40 = 0xE2.
enum FieldAttributeEnum : int32_t {
    adFldMayDefer = 0x2,
    adFldUpdatable = 0x4,
    adFldUnknownUpdatable = 0x8,
    adFldFixed = 0x10,
    adFldIsNullable = 0x20,
    adFldMayBeNull = 0x40,
    adFldLong = 0x80,
    adFldRowID = 0x100,
    adFldKeyColumn = 0x8000,
};

enum ParameterDirectionEnum : int32_t {
    adParamUnknown = 0,
    adParamInput = 1,
    adParamOutput = 2,
    adParamInputOutput = 3,
    adParamReturnValue = 4,
};

enum SchemaEnum : int32_t {
    adSchemaColumns = 4,
    adSchemaTables = 20,
    adSchemaPrimaryKeys = 28,
};

enum GetRowsOptionEnum : int32_t {
    // -1 asks GetRows for every row from the current one to the end.
    adGetRowsRest = -1,
};

enum FilterGroupEnum : int32_t {
    adFilterNone = 0,
};

} // namespace qz::ado
