#pragma once
// The attribute- and geometry-property caches of a database: what it learned about every
// field of the store, looked up by table and field name. Keys are table name, "/", field
// name, compared without letter case; records keep key order, and a key is stored once (an
// insert of a key that is there changes nothing).
#include "core/metadata/MetadataRecords.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qz {

class TPropertyCaches {
public:
    TPropertyCaches();
    ~TPropertyCaches();
    TPropertyCaches(const TPropertyCaches&) = delete;
    TPropertyCaches& operator=(const TPropertyCaches&) = delete;

    // Attribute properties. The ID is kept whole; the sequence is cut to its maximum length.
    bool InsertAttProp(const TAttProp& AttProp);
    bool GetAttProp(const std::string& TableName, const std::string& FieldName, TAttProp& AttProp) const;
    void SetAttProp(const TAttProp& AttProp);
    bool GetAttributes(const std::string& TableName, const std::string& FieldName, int32_t& Attributes) const;
    std::string GetPrimKeyFromAttProp(const std::string& TableName) const;
    std::size_t AttPropCount() const;

    // Geometry properties; positions are 1-based, as the database's GetGeomPropIndex answers.
    bool InsertGeomProp(const TGeomProp& GeomProp);
    int32_t GetGeomPropIndex(const std::string& TableName, const std::string& FieldName) const;
    bool GetGeomProp(const std::string& TableName, const std::string& FieldName, TGeomProp& GeomProp) const;
    // A position outside 1 .. GeomPropCount() raises std::out_of_range.
    const TGeomProp& GeomPropAt(int32_t Index) const;
    void SetGeomPropAt(int32_t Index, const TGeomProp& GeomProp); // same key, new values
    std::string GetPrimGeomFieldName(const std::string& TableName) const;
    std::size_t GeomPropCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> FImpl;
};

// The primary-key, identifier and modification-log caches: they live as long as the
// database.
class TKeyCaches {
public:
    TKeyCaches();
    ~TKeyCaches();
    TKeyCaches(const TKeyCaches&) = delete;
    TKeyCaches& operator=(const TKeyCaches&) = delete;

    // Table and key field names upper-cased and whole; an empty key field name is not stored.
    void SetPrimKey(const std::string& TableName, const std::string& KeyFieldName);
    std::string GetPrimKey(const std::string& TableName) const;
    // The table's key is asked of the store again (a table a rollback took away).
    void ForgetPrimKey(const std::string& TableName);
    // An identifier record longer than 255 characters is not stored.
    void SetKennung(const std::string& TableName, const std::string& Kennung);
    std::string GetKennung(const std::string& TableName) const;
    // Modification-log entries: the table's id filled with zeros to 10 digits, then the key.
    void SetModLog(std::vector<std::string> Entries);
    std::vector<std::string> TableModLog(int32_t ModifiedTableID) const;

private:
    struct Impl;
    std::unique_ptr<Impl> FImpl;
};

// The modification-log entry of a row: "0000000012" + "4711" for table 12, key 4711.
std::string ModLogEntry(int32_t ModifiedTableID, const std::string& KeyValue);

} // namespace qz
