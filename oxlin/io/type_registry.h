#pragma once
// Factory registries: the pointer records of an object stream, the objects a stream has already written or read,
// and the factory records that name the factory of each new object once per stream.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "oxlin/core/exception.h"

namespace oxlin {
class AbstractFactory;
} // namespace oxlin

namespace oxlin::io {

class IStream;
class OStream;

// The first u32 of a pointer record.
inline constexpr std::uint32_t marker_short = 0xFFFFFF00u;
inline constexpr std::uint32_t marker_object = 0xFFFFFF01u;
inline constexpr std::uint32_t marker_other = 0xFFFFFF02u;

// Longest factory name a reader accepts.
inline constexpr std::uint32_t max_factory_name = 4096;

// What a stream entry holds: an object, or a raw block of some kind. A reference to an entry of another kind than
// the reader expects is refused.
const void* object_kind();
const void* plain_block_kind();

// What read_object_header learned. result: the object referred to (no body follows); factory: the factory given by
// the caller, else the recorded one; kind: what the caller expects.
struct ObjectRecord {
    void* result = nullptr;
    AbstractFactory* factory = nullptr;
    const void* kind = nullptr;
};

// The key of the record being read, from read_object_header to register_object or forget_object.
struct RecordKey {
    std::uint32_t key = 0;
};

class Registry {
public:
    Registry() = default;
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;
    virtual ~Registry();

    // Clears the object tables, then the factory tables.
    virtual void clear();
    virtual void clear_objects() = 0;
    virtual void clear_factories() = 0;
    // Writes a pointer record (and a new object's factory record); true when the body must follow.
    virtual bool write_object_header(OStream& stream, const void* object, bool raw_block, const char* type_name,
                                     bool always_new) = 0;
    // Reads a pointer record; true when a body follows.
    virtual bool read_object_header(IStream& stream, ObjectRecord& record, RecordKey& key) = 0;
    virtual void register_object(void* object, const void* kind, const RecordKey& key) = 0;
    virtual void forget_object(const RecordKey& key) = 0;
    virtual bool skip_object_header(IStream& stream) = 0;
};

// Everything but the factory record.
class BasicRegistry : public Registry {
public:
    void clear_objects() override;
    void clear_factories() override;
    bool write_object_header(OStream& stream, const void* object, bool raw_block, const char* type_name,
                             bool always_new) override;
    bool read_object_header(IStream& stream, ObjectRecord& record, RecordKey& key) override;
    void register_object(void* object, const void* kind, const RecordKey& key) override;
    void forget_object(const RecordKey& key) override;
    bool skip_object_header(IStream& stream) override;

    virtual bool write_factory(OStream& stream, const char* name) = 0;
    // The recorded factory; null for an unknown name or a failure. need: the caller relies on it.
    virtual AbstractFactory* read_factory(IStream& stream, bool need) = 0;

    // Number of factory names read so far.
    std::uint32_t factories_read() const { return static_cast<std::uint32_t>(factories_.size()); }

protected:
    // The id of a name already written (0 when new), and the entering of a new one.
    std::uint32_t written_factory_id(const char* name) const;
    void enter_factory_name(const char* name);
    // Reads a name of n bytes and appends its factory (null when unknown).
    AbstractFactory* read_factory_name(IStream& stream, std::uint32_t length, bool need);
    // The factory of an id read from the stream.
    AbstractFactory* factory_by_id(IStream& stream, std::uint32_t id);

private:
    struct Loaded {
        void* object;
        const void* kind;
    };
    struct WrittenKeyHash {
        std::size_t operator()(const std::pair<const void*, bool>& key) const
        {
            return std::hash<const void*>()(key.first) ^ static_cast<std::size_t>(key.second);
        }
    };
    bool read_pointer_record(IStream& stream, std::uint32_t& key);

    std::unordered_map<std::uint32_t, Loaded> loaded_;
    // Each object written gets a key of its own; 0 and 1 have meanings of their own.
    std::unordered_map<std::pair<const void*, bool>, std::uint32_t, WrittenKeyHash> written_;
    std::uint32_t next_key_ = 2;
    std::vector<AbstractFactory*> factories_;
    std::unordered_map<std::string, std::uint32_t> names_;
};

// The default registry. Factory record: u32 id of a name already written, or u32 0, u32 n and the n name bytes.
class Registry2 : public BasicRegistry {
public:
    bool write_factory(OStream& stream, const char* name) override;
    AbstractFactory* read_factory(IStream& stream, bool need) override;
};

// The registry of legacy streams. Factory record: u32 n and the n name bytes, or u32 0 and u32 id.
class Registry1 : public BasicRegistry {
public:
    bool write_factory(OStream& stream, const char* name) override;
    AbstractFactory* read_factory(IStream& stream, bool need) override;
};

class InvalidFactoryNameLengthError : public ErrorInfo {
public:
    explicit InvalidFactoryNameLengthError(std::uint32_t length, const char* context = nullptr,
                                           const ErrorInfo* inner = nullptr)
        : ErrorInfo(context, inner), length(length)
    {
    }
    int format(char* buffer, int size) const override;

    std::uint32_t length;
};

class InvalidFactoryIdError : public ErrorInfo {
public:
    InvalidFactoryIdError(std::uint32_t id, std::uint32_t count, const char* context = nullptr,
                          const ErrorInfo* inner = nullptr)
        : ErrorInfo(context, inner), id(id), count(count)
    {
    }
    int format(char* buffer, int size) const override;

    std::uint32_t id;
    std::uint32_t count;
};

} // namespace oxlin::io
