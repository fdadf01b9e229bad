#pragma once
// Binary object streams: the format of every saved file.
//
// A stream is a header ("oxlin::io::Stream" and a u32 flags word) followed by what its writer wrote: plain
// little-endian values, u32-counted strings, containers and object records. An object record names the factory of
// a new object once per stream and then holds the object's body; later pointers to the same object are
// back-references. Streams without the header are legacy streams, read with the legacy registry.
//
// Failures set state bits; a bit also set in the exception mask throws oxlin::io::Failure. With the mask 0 nothing
// throws and callers test the state.
#include <cstdint>
#include <cstring>
#include <limits>
#include <list>
#include <map>
#include <memory>
#include <streambuf>
#include <string>
#include <type_traits>
#include <vector>

#include "oxlin/core/exception.h"
#include "oxlin/io/object.h"

namespace oxlin {
class AbstractFactory;
} // namespace oxlin

namespace oxlin::io {

class Registry;
class StreamBufEx;
namespace stream {
class BoostRegistry;
} // namespace stream

static_assert(std::numeric_limits<unsigned char>::digits == 8);

// State bits.
inline constexpr unsigned state_no_buffer = 1;  // no buffer is attached
inline constexpr unsigned state_short = 2;      // a read or write moved fewer bytes than asked
inline constexpr unsigned state_failed = 4;     // the stream failed
inline constexpr unsigned state_incomplete = 8; // an object was skipped on reading, or a length was not patched

// Flags bits.
inline constexpr unsigned flag_lengths = 2;   // every object body is preceded by its length
inline constexpr unsigned flag_no_header = 4; // the file streams neither read nor write the header

// The header's magic: 17 characters, no terminator in the stream.
inline constexpr char stream_magic[] = "oxlin::io::Stream";
inline constexpr std::size_t stream_magic_size = sizeof(stream_magic) - 1;

// The u32 that marks a list count as a marker: the real count follows as a second u32.
inline constexpr std::uint32_t count_marker = 0xFFFFFFFEu;

class Stream {
public:
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    virtual ~Stream();

    // Empty in every stream class.
    virtual std::string description() const;

    unsigned state() const { return state_; }
    bool good() const { return (state_ & state_failed) == 0; }
    bool failed() const { return !good(); }
    unsigned exceptions() const { return mask_; }
    void exceptions(unsigned mask) { mask_ = mask; }
    unsigned flags() const { return flags_; }
    void set_flags(unsigned flags) { flags_ = flags; }

    std::streambuf* rdbuf() const { return buffer_; }
    // The buffer seen as a file buffer, when it is one.
    StreamBufEx* rdbuf_ex() const { return buffer_ex_; }

    const std::string& name() const { return name_; }
    void set_name(const std::string& name) { name_ = name; }

    // The registry in use; none until an object operation makes the default one.
    Registry* registry() const { return registry_; }
    // Uses registry from now on; the stream deletes it only when owned.
    void set_registry(Registry* registry, bool owned = false);
    // The registry in use, making and owning the default one when there is none.
    Registry& registry_or_default();

    // The shared-pointer registry, made on first use.
    stream::BoostRegistry& boost_registry();

    // Clears the registry's tables and the stream's own.
    void clear_tables();

    // Adds bits (and state_no_buffer while there is no buffer), then throws when a state bit is in the mask.
    void add_state(unsigned bits, const ErrorInfo* info = nullptr);
    // Replaces the state (state_no_buffer stays while there is no buffer), then throws as add_state.
    void set_state(unsigned state, const ErrorInfo* info = nullptr);
    // Throws oxlin::io::Failure named after the file, the buffer or the stream.
    [[noreturn]] void throw_failure_(const ErrorInfo* info = nullptr);

protected:
    Stream();
    // Attaches a buffer: state 0 (state_no_buffer without one), flags 2, mask 0, no shared-pointer registry.
    void attach(std::streambuf* buffer);
    // Adds bits without throwing (while an exception is already on its way).
    void mark_state(unsigned bits) { state_ |= bits; }
    // Puts back a state saved earlier, without throwing.
    void restore_state(unsigned state) { state_ = state; }
    // Whether a guarded read may go on; otherwise marks the stream failed.
    bool guard_read();
    // Whether a guarded write may go on.
    bool guard_write();

private:
    std::string name_;
    std::streambuf* buffer_ = nullptr;
    StreamBufEx* buffer_ex_ = nullptr;
    Registry* registry_ = nullptr;
    bool owns_registry_ = false;
    unsigned state_ = state_no_buffer;
    unsigned mask_ = 0;
    unsigned flags_ = flag_lengths;
    std::unique_ptr<stream::BoostRegistry> boost_registry_;
};

class IStream : public virtual Stream {
public:
    // Nested objects deeper than this fail the stream instead of exhausting the call stack.
    static constexpr int max_object_depth = 1024;

    IStream();
    // A stream over any byte source; a null registry makes the default one on first use (not owned otherwise).
    explicit IStream(std::streambuf* buffer, Registry* registry = nullptr);
    ~IStream() override;

    void init(std::streambuf* buffer, Registry* registry = nullptr);

    // Reads count bytes; a short read sets state_short | state_failed and throws when masked.
    std::size_t read(void* destination, std::size_t count);
    // The same, but a short read sets state_failed only when nothing was read.
    std::size_t read_partial(void* destination, std::size_t count);
    // Reads count bytes unless the stream has failed; true when all came.
    bool read_guarded(void* destination, std::size_t count);
    // Gives count bytes back to the buffer while the stream is good.
    void unget(std::size_t count);

    // One plain value (1, 2, 4 or 8 bytes, little-endian); unchanged when the read fails.
    template <class T>
    IStream& read_pod(T& value)
    {
        static_assert(std::is_trivially_copyable_v<T>, "plain values only");
        static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8, "1, 2, 4 or 8 bytes");
        unsigned char bytes[sizeof(T)];
        if (read_guarded(bytes, sizeof(T))) {
            if constexpr (std::is_same_v<T, bool>)
                value = bytes[0] != 0;
            else
                std::memcpy(&value, bytes, sizeof(T));
        }
        return *this;
    }
    template <class T>
    T read_pod()
    {
        T value{};
        read_pod(value);
        return value;
    }

    // The buffer's read position, or -1 without a buffer or when the stream has failed.
    std::int64_t tell();
    // Goes to a position and returns it, or -1 on the same conditions.
    std::int64_t seek(std::int64_t position);

    // Reads the header; a source without the magic is read from its first byte as a legacy stream.
    bool read_header();

    // Reads one object record: null, the object read before, or a new object made by the recorded factory (or by
    // the given one).
    Object* load_object(AbstractFactory* factory = nullptr);
    // Reads one raw block record; a new block comes from the factory, or from oxlin::Allocator (and is freed by
    // the caller with Allocator::deallocate) when there is none. When the factory makes no block, the bytes are
    // stepped over and the block reads as null, now and in later references.
    void* read_raw_ptr(AbstractFactory* factory);
    // Skips an object body after its u32 length; needs object lengths.
    bool skip_object();
    // Whether the last load_object made a new object (rather than answering null or a back-reference).
    bool last_object_new() const { return last_object_new_; }
    // Forgets and disposes the object the last load_object made, when nobody can own it (a reader that finds it
    // of the wrong class). The stream must already have failed, so that nothing refers to it any more.
    void discard_last_object();
    // The same for the block the last read_raw_ptr made through a factory (which must still live).
    void discard_last_block();

private:
    Object* load_body(AbstractFactory& factory, const void* key_scratch, void*& made);

    std::unique_ptr<Registry> legacy_registry_;
    int depth_ = 0;
    bool last_object_new_ = false;
    std::uint32_t last_key_ = 0;
    AbstractFactory* last_factory_ = nullptr;
    void* last_made_ = nullptr;
    bool last_block_new_ = false;
    std::uint32_t last_block_key_ = 0;
    AbstractFactory* last_block_factory_ = nullptr;
    void* last_block_ = nullptr;
};

class OStream : public virtual Stream {
public:
    OStream();
    explicit OStream(std::streambuf* buffer, Registry* registry = nullptr);
    ~OStream() override;

    void init(std::streambuf* buffer, Registry* registry = nullptr);

    // Writes count bytes unless the stream has failed; a short write sets state_short | state_failed.
    bool write(const void* source, std::size_t count);

    template <class T>
    OStream& write_pod(const T& value)
    {
        static_assert(std::is_trivially_copyable_v<T>, "plain values only");
        static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8, "1, 2, 4 or 8 bytes");
        if constexpr (std::is_same_v<T, bool>) {
            const unsigned char byte = value ? 1 : 0;
            write(&byte, 1);
        } else {
            write(&value, sizeof(T));
        }
        return *this;
    }

    std::int64_t tell();
    std::int64_t seek(std::int64_t position);

    // Writes the magic and the flags word; a buffer that cannot tell its position records no object lengths.
    bool write_header();

    // Writes the object record of obj; type_name is the factory name of its dynamic class.
    void save_object(const Object* obj, const char* type_name, bool always_new = false);
    // Writes a raw block record: once per block its size and bytes.
    void write_raw_ptr(const void* block, std::uint32_t size, const char* type_name, bool always_new = false);
};

// Narrow strings: u32 n, then n bytes. Wide strings: u32 n, then n UTF-16LE units.
OStream& write_chars(OStream& stream, const char* text, std::size_t count);
OStream& write_chars(OStream& stream, const std::string& text);
OStream& write_wchars(OStream& stream, const wchar_t* text, std::size_t count);
OStream& write_wchars(OStream& stream, const std::wstring& text);
// The string is emptied first; a count of 0xFFFFFFFF reads as empty. A count that the data cannot hold fails.
IStream& read_string(IStream& stream, std::string& text);
IStream& read_wstring(IStream& stream, std::wstring& text);

// A u32 list count; count_marker means that the real count follows. False when it could not be read.
bool read_count(IStream& stream, std::uint32_t& count);

// Bounds for the floats of saved files: any coordinate a farm can hold and any time, amount or strength, with room to
// spare, yet far enough inside an int that a conversion, or the sum of a few such values, stays defined.
inline constexpr float max_file_coordinate = 1.0e6f;
inline constexpr float max_file_amount = 1.0e9f;

// One float that must lie in [low, high]: a value outside (infinities and NaN among them) fails the stream, as any
// refused record does, and leaves value unchanged. A writer of these files never writes one, so such a value marks
// a damaged or hostile file before anything converts it.
IStream& read_float_in(IStream& stream, float& value, float low, float high);
inline IStream& read_coordinate(IStream& stream, float& value)
{
    return read_float_in(stream, value, -max_file_coordinate, max_file_coordinate);
}
inline IStream& read_amount(IStream& stream, float& value)
{
    return read_float_in(stream, value, -max_file_amount, max_file_amount);
}

// Containers: a u32 count, then the elements; the writer stops at the first element that fails the stream.
template <class It>
OStream& write_string_range(OStream& stream, It first, It last, std::uint32_t count)
{
    if (!stream.write_pod(count).good())
        return stream;
    for (; first != last && stream.good(); ++first)
        write_chars(stream, *first);
    return stream;
}
OStream& write_string_vector(OStream& stream, const std::vector<std::string>& strings);
IStream& read_string_vector(IStream& stream, std::vector<std::string>& strings);
IStream& read_string_list(IStream& stream, std::list<std::string>& strings);

template <class Container, class Writer>
OStream& write_list(OStream& stream, const Container& list, Writer writer)
{
    if (list.size() > std::numeric_limits<std::uint32_t>::max() - 2) {
        stream.add_state(state_failed);
        return stream;
    }
    if (!stream.write_pod(static_cast<std::uint32_t>(list.size())).good())
        return stream;
    for (const auto& element : list) {
        writer(stream, element);
        if (!stream.good())
            break;
    }
    return stream;
}
// Clears the list, then reads count elements; stops when the stream fails.
template <class Container, class Reader>
IStream& read_list(IStream& stream, Container& list, Reader reader)
{
    list.clear();
    std::uint32_t count = 0;
    if (!read_count(stream, count))
        return stream;
    for (std::uint32_t i = 0; i < count && stream.good(); ++i) {
        typename Container::value_type element{};
        reader(stream, element);
        if (!stream.good())
            break;
        list.insert(list.end(), std::move(element));
    }
    return stream;
}

// Keys and values as narrow strings, in key order. The reader clears the map; a later pair replaces an earlier
// one with the same key.
OStream& write_string_map(OStream& stream, const std::map<std::string, std::string>& map);
IStream& read_string_map(IStream& stream, std::map<std::string, std::string>& map);
// Narrow-string keys with signed 32-bit values, in key order, read element by element as above.
OStream& write_string_int_map(OStream& stream, const std::map<std::string, std::int32_t>& map);
IStream& read_string_int_map(IStream& stream, std::map<std::string, std::int32_t>& map);

// A reader met a versioned block newer than it knows.
class IOVersionException : public Exception {
public:
    IOVersionException(std::uint32_t version, const char* block_name, std::uint32_t highest);
};

// Reads the u32 version of a versioned block; throws IOVersionException (without the throw hook) when it is
// greater than highest.
std::uint32_t read_io_version(IStream& stream, const char* block_name, std::uint32_t highest);

} // namespace oxlin::io
