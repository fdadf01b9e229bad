/*
 * Stores each object of a stream once and refers to it by key afterwards. A header is a pointer
 * record, followed for a new object by a factory record whose layout Registry1 and Registry2
 * supply through write_factory and read_factory; BasicRegistry does the rest. It keeps separate
 * tables for writing and for reading, for objects as well as for factories. When
 * read_object_header returns true, the caller passes the same RecordKey on to register_object;
 * otherwise a later record with that key is read as a new object.
 */
#include "oxlin/io/type_registry.h"

#include <cstdio>
#include <cstring>

#include "oxlin/io/factory.h"
#include "oxlin/io/io_log.h"
#include "oxlin/io/stream.h"

namespace oxlin::io {

using detail::io_error_log;
using detail::io_warning_log;

namespace {

// Only the addresses of these two serve, as kind identities that read_object_header compares;
// their equal values do not matter, but they must stay two separate variables.
const char object_kind_tag = 0;
const char plain_block_kind_tag = 0;

const SourceLocation registry2_location{"..\\src\\oxlin\\Registry2", 45, "oxlin::io::Registry2::write_factory"};
const SourceLocation registry1_location{"..\\src\\oxlin\\Registry1", 43, "oxlin::io::Registry1::write_factory"};
constexpr const char* empty_name_text = "Invalid attempt to store empty factory name.";

// Appends what the base writes after a message of the caller's.
int format_after(char* buffer, int size, int written, const ErrorInfo& info)
{
    // snprintf returns the length the full text would have had, or a negative value on error, so
    // the count is brought back to what the buffer holds. With size 16 and a message of 32
    // characters, written becomes 15 and the base gets the one byte left.
    if (written < 0)
        written = 0;
    if (written >= size)
        written = size - 1;
    // The qualified call bypasses virtual dispatch; a plain info.format would land in the derived
    // format again and recurse without end.
    return written + info.ErrorInfo::format(buffer + written, size - written);
}

} // namespace

const void* object_kind() { return &object_kind_tag; }

const void* plain_block_kind() { return &plain_block_kind_tag; }

Registry::~Registry() = default;

void Registry::clear()
{
    clear_objects();
    clear_factories();
}

// ---------------------------------------------------------------------------------------------------------------
// BasicRegistry

void BasicRegistry::clear_objects()
{
    loaded_.clear();
    written_.clear();
    // Numbering starts at 2 since key 0 stands for a null pointer and key 1 for an object written
    // as always new.
    next_key_ = 2;
}

void BasicRegistry::clear_factories()
{
    factories_.clear();
    names_.clear();
}

bool BasicRegistry::write_object_header(OStream& stream, const void* object, bool raw_block, const char* type_name,
                                        bool always_new)
{
    std::uint32_t key = 0;
    bool known = false;
    if (!object) {
        key = 0;
    } else if (always_new) {
        key = 1;
    } else {
        // The flag is part of the lookup, so an object and a raw block at the same address get
        // separate keys.
        auto it = written_.find({object, raw_block});
        if (it != written_.end()) {
            key = it->second;
            known = true;
        } else {
            // Only a wrap of the 32-bit counter brings it to 0, and going on would hand out the
            // null key.
            if (next_key_ == 0) {
                io_error_log << "Too many objects in one stream." << std::endl;
                stream.add_state(state_failed);
                return false;
            }
            key = next_key_++;
        }
    }
    stream.write_pod(marker_object).write_pod(key).write_pod(std::uint32_t{0});
    if (stream.failed())
        return false;
    // A null or a known object is complete with its pointer record. False is also the answer to a
    // failure, so the stream state tells the two apart.
    if (key == 0 || known)
        return false;
    if (!write_factory(stream, type_name))
        return false;
    // Entered only once the factory record is out, so a failed header leaves the object unknown,
    // yet before the caller writes the body, so a reference back from inside that body finds the
    // key.
    if (!always_new)
        written_[{object, raw_block}] = key;
    return true;
}

bool BasicRegistry::read_pointer_record(IStream& stream, std::uint32_t& key)
{
    key = 0;
    std::uint32_t marker = 0;
    if (!stream.read_pod(marker).good())
        return false;
    // A first value of 7, say, lies outside the marker range, so the position goes back four bytes
    // and the same 7 is read again below as the key.
    if (marker < marker_short || marker > marker_other) {
        // An older file: the record is a bare key.
        if (stream.rdbuf()->pubseekoff(-4, std::ios_base::cur, std::ios_base::in) == std::streampos(-1)) {
            stream.add_state(state_failed);
            return false;
        }
        marker = marker_short;
    }
    if (!stream.read_pod(key).good())
        return false;
    if (marker == marker_object) {
        std::uint32_t reserved = 0;
        if (!stream.read_pod(reserved).good())
            return false;
    }
    return true;
}

// False covers three cases: a null pointer, a failed read and a reference to an object already
// registered, of which only the last can set record.result.
bool BasicRegistry::read_object_header(IStream& stream, ObjectRecord& record, RecordKey& key)
{
    key.key = 0;
    record.result = nullptr;
    std::uint32_t k = 0;
    if (!read_pointer_record(stream, k) || k == 0)
        return false;
    key.key = k;
    if (k != 1) {
        auto it = loaded_.find(k);
        if (it != loaded_.end()) {
            // Without the kind check a raw block could be handed out as an object. An entry
            // registered with a null object skips the check and yields a null result.
            if (it->second.object && it->second.kind != record.kind) {
                io_error_log << "Invalid object reference (" << k << "): it names a block of another kind."
                             << std::endl;
                stream.add_state(state_failed);
                return false;
            }
            record.result = it->second.object;
            return false;
        }
    }
    // A factory set by the caller is kept, but the record is read all the same, because it lies
    // before the body and may add a name that later ids count on.
    const bool need = record.factory == nullptr;
    AbstractFactory* factory = read_factory(stream, need);
    if (need)
        record.factory = factory;
    return true;
}

void BasicRegistry::register_object(void* object, const void* kind, const RecordKey& key)
{
    // Records written as always new share key 1, so storing it would make unrelated objects
    // replace one another.
    if (key.key == 1)
        return;
    loaded_[key.key] = Loaded{object, kind};
}

void BasicRegistry::forget_object(const RecordKey& key)
{
    if (key.key == 1)
        return;
    loaded_.erase(key.key);
}

bool BasicRegistry::skip_object_header(IStream& stream)
{
    std::uint32_t k = 0;
    if (!read_pointer_record(stream, k) || k == 0)
        return false;
    if (k != 1 && loaded_.count(k))
        return true;
    // The factory record is read even though the object is skipped, since a new name in it must
    // still enter the factory table.
    read_factory(stream, false);
    return true;
}

std::uint32_t BasicRegistry::written_factory_id(const char* name) const
{
    auto it = names_.find(name);
    return it == names_.end() ? 0 : it->second;
}

void BasicRegistry::enter_factory_name(const char* name)
{
    // Ids count from 1 in order of first writing, which leaves 0 free to mean a new name. The
    // reader appends factories in the same order, so id 1 is its factories_[0].
    const auto id = static_cast<std::uint32_t>(names_.size() + 1);
    names_.emplace(name, id);
}

AbstractFactory* BasicRegistry::read_factory_name(IStream& stream, std::uint32_t length, bool need)
{
    // Checked before the allocation below, so a damaged length cannot ask for up to 4 GB.
    if (length == 0 || length > max_factory_name) {
        io_error_log << "Invalid factory name length (" << length << ")." << std::endl;
        InvalidFactoryNameLengthError info(length);
        stream.add_state(state_failed, &info);
        return nullptr;
    }
    std::string name(length, '\0');
    if (!stream.read_guarded(name.data(), length)) {
        io_error_log << "Reading factory name failed." << std::endl;
        return nullptr;
    }
    // Names are compared as NUL-terminated texts.
    AbstractFactory* factory = AbstractFactory::find(name.c_str());
    // An unknown name takes its place as a null entry too; leaving it out would shift each later
    // id by one.
    factories_.push_back(factory);
    if (!factory && need)
        io_warning_log << "`" << name.c_str() << "' factory not found." << std::endl;
    return factory;
}

AbstractFactory* BasicRegistry::factory_by_id(IStream& stream, std::uint32_t id)
{
    const auto count = static_cast<std::uint32_t>(factories_.size());
    if (id >= 1 && id <= count)
        return factories_[id - 1];
    io_error_log << "Invalid factory id (" << id << ") while loading object. There are " << count
                 << " factories loaded at the time." << std::endl;
    InvalidFactoryIdError info(id, count);
    stream.add_state(state_failed, &info);
    return nullptr;
}

namespace {

// A name the readers would refuse is not written.
bool check_name_length(OStream& stream, std::size_t length)
{
    if (length <= max_factory_name)
        return true;
    io_error_log << "Invalid factory name length (" << length << ")." << std::endl;
    stream.add_state(state_failed);
    return false;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Registry2

bool Registry2::write_factory(OStream& stream, const char* name)
{
    if (!name)
        name = "";
    // If "Foo" is the first name of the stream, it goes out as 0, 3 and its three bytes, and its
    // next use writes just 1.
    if (const std::uint32_t id = written_factory_id(name)) {
        if (!stream.write_pod(id).good()) {
            io_error_log << "Failed to write factory id." << std::endl;
            return false;
        }
        return true;
    }
    if (!*name)
        OX_THROW_AT(registry2_location, Exception(empty_name_text));
    const std::size_t length = std::strlen(name);
    if (!check_name_length(stream, length))
        return false;
    stream.write_pod(std::uint32_t{0}).write_pod(static_cast<std::uint32_t>(length));
    stream.write(name, length);
    if (stream.failed()) {
        io_error_log << "Failed to write factory name." << std::endl;
        return false;
    }
    // Entered after the bytes are out, since a name that failed to be written must not be referred
    // to by id.
    enter_factory_name(name);
    return true;
}

AbstractFactory* Registry2::read_factory(IStream& stream, bool need)
{
    std::uint32_t id = 0;
    if (!stream.read_pod(id).good())
        return nullptr;
    if (id != 0)
        return factory_by_id(stream, id);
    std::uint32_t length = 0;
    if (!stream.read_pod(length).good()) {
        io_error_log << "Failed to read factory name length." << std::endl;
        return nullptr;
    }
    return read_factory_name(stream, length, need);
}

// ---------------------------------------------------------------------------------------------------------------
// Registry1

bool Registry1::write_factory(OStream& stream, const char* name)
{
    if (!name)
        name = "";
    // The 0 introduces an id here, not a name: "Foo" as the first name goes out as 3 and its
    // bytes, and the next time as 0, 1.
    if (const std::uint32_t id = written_factory_id(name)) {
        if (!stream.write_pod(std::uint32_t{0}).write_pod(id).good()) {
            io_error_log << "Failed to write factory id." << std::endl;
            return false;
        }
        return true;
    }
    // An empty name could not be told from an id record in this layout, since both would start
    // with 0.
    if (!*name)
        OX_THROW_AT(registry1_location, Failure(empty_name_text));
    const std::size_t length = std::strlen(name);
    if (!check_name_length(stream, length))
        return false;
    stream.write_pod(static_cast<std::uint32_t>(length));
    stream.write(name, length);
    if (stream.failed()) {
        io_error_log << "Failed to write factory name." << std::endl;
        return false;
    }
    enter_factory_name(name);
    return true;
}

AbstractFactory* Registry1::read_factory(IStream& stream, bool need)
{
    std::uint32_t length = 0;
    if (!stream.read_pod(length).good())
        return nullptr;
    if (length != 0)
        return read_factory_name(stream, length, need);
    std::uint32_t id = 0;
    if (!stream.read_pod(id).good()) {
        io_error_log << "Failed to read factory id." << std::endl;
        return nullptr;
    }
    return factory_by_id(stream, id);
}

// ---------------------------------------------------------------------------------------------------------------
// Error information

int InvalidFactoryNameLengthError::format(char* buffer, int size) const
{
    if (!buffer || size <= 0)
        return 0;
    const int written = std::snprintf(buffer, static_cast<std::size_t>(size), "Invalid factory name length (%u).",
                                      static_cast<unsigned>(length));
    return format_after(buffer, size, written, *this);
}

int InvalidFactoryIdError::format(char* buffer, int size) const
{
    if (!buffer || size <= 0)
        return 0;
    const int written = std::snprintf(buffer, static_cast<std::size_t>(size),
                                      "Invalid factory id (%u) while loading object. There are %u factories "
                                      "loaded at this time.",
                                      static_cast<unsigned>(id), static_cast<unsigned>(count));
    return format_after(buffer, size, written, *this);
}

} // namespace oxlin::io
