/*
 * Moves plain values, strings, containers and object records through a std::streambuf. Failures
 * become state bits in add_state and set_state, which also throw when the exception mask holds a
 * bit that is set. For an object record the registry handles the head and decides whether a body
 * follows; load_object and save_object then handle the body and its length word. read_header has
 * to run before objects are loaded from a stream that has a header, because it settles the
 * registry and the length flag that the later calls use. Compound readers lean on read_pod, which
 * refuses to go on once the stream has failed.
 */
#include "oxlin/io/stream.h"

#include <algorithm>
#include <ios>

#include "oxlin/core/allocator.h"
#include "oxlin/core/exception.h"
#include "oxlin/io/factory.h"
#include "oxlin/files/file.h"
#include "oxlin/io/boost_registry.h"
#include "oxlin/io/io_log.h"
#include "oxlin/io/type_registry.h"

namespace oxlin::io {

namespace detail {
LogChannel io_warning_log("oxlin.io", log_warning, 0);
LogChannel io_error_log("oxlin.io", log_error, 0);
} // namespace detail

using detail::io_error_log;
using detail::io_warning_log;

namespace {

const SourceLocation failure_location{"..\\src\\oxlin\\stream", 75, "oxlin::io::Stream::throw_failure_"};

// Strings and blocks are read in pieces of this size, so that a count the data cannot hold costs no more memory
// than the data that is there.
constexpr std::size_t read_piece = 64 * 1024;

// Grows the string piece by piece and stops at the first short one: a count of 150000 is read as
// 65536, 65536 and 18928 bytes. It calls read without the guard, so callers first read the count
// with read_pod and go on only if that worked. On failure the string is left empty and read has
// already set the state bits; a count of 0 succeeds.
bool read_chunked(IStream& stream, std::size_t count, std::string& bytes)
{
    bytes.clear();
    while (bytes.size() < count) {
        const std::size_t piece = std::min(read_piece, count - bytes.size());
        const std::size_t at = bytes.size();
        bytes.resize(at + piece);
        if (stream.read(bytes.data() + at, piece) != piece) {
            bytes.clear();
            return false;
        }
    }
    return true;
}

// Seeking by 0 from the current position reports it without moving; a buffer that cannot seek
// answers -1. Unlike tell, this ignores the stream state, so load_body can still measure a body
// whose loading failed.
std::int64_t buffer_position(std::streambuf* buffer, std::ios_base::openmode which)
{
    if (!buffer)
        return -1;
    return static_cast<std::int64_t>(buffer->pubseekoff(0, std::ios_base::cur, which));
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Stream

Stream::Stream() = default;

Stream::~Stream()
{
    boost_registry_.reset();
    if (owns_registry_)
        delete registry_;
}

std::string Stream::description() const { return std::string(); }

// Passing the registry already in use deletes nothing and only changes who owns it. A null
// registry is never marked as owned.
void Stream::set_registry(Registry* registry, bool owned)
{
    if (registry_ != registry && owns_registry_)
        delete registry_;
    registry_ = registry;
    owns_registry_ = registry && owned;
}

// The default is a Registry2 owned by the stream, so a later set_registry with another registry,
// or the destructor, deletes it. Legacy streams do not get here without a registry, because
// read_header installs theirs.
Registry& Stream::registry_or_default()
{
    if (!registry_)
        set_registry(new Registry2, true);
    return *registry_;
}

stream::BoostRegistry& Stream::boost_registry()
{
    if (!boost_registry_)
        boost_registry_ = std::make_unique<stream::BoostRegistry>();
    return *boost_registry_;
}

// The main registry stays in place with its tables emptied, whoever owns it. The shared-pointer
// registry is dropped whole and made again on the next call of boost_registry.
void Stream::clear_tables()
{
    if (registry_)
        registry_->clear();
    boost_registry_.reset();
}

// Puts a stream back to its starting state for a new buffer, so one stream can serve several
// buffers in turn. The main registry and the name are left alone; the init methods set the
// registry themselves.
void Stream::attach(std::streambuf* buffer)
{
    buffer_ = buffer;
    buffer_ex_ = dynamic_cast<StreamBufEx*>(buffer);
    state_ = buffer ? 0 : state_no_buffer;
    flags_ = flag_lengths;
    mask_ = 0;
    boost_registry_.reset();
}

// The whole resulting state is tested against the mask, not just the new bits: with mask 4 and
// state 4, adding 8 throws again.
void Stream::add_state(unsigned bits, const ErrorInfo* info) { set_state(state_ | bits, info); }

void Stream::set_state(unsigned state, const ErrorInfo* info)
{
    // The state is stored before the throw, so a caller that catches the Failure still finds the
    // bits that caused it.
    state_ = state;
    if (!buffer_)
        state_ |= state_no_buffer;
    if (state_ & mask_)
        throw_failure_(info);
}

// The failure is labelled with the most telling name at hand: a non-empty file name, else the type
// of the buffer, else the stream's own name. Without an info from the caller the text is "i/o
// error".
void Stream::throw_failure_(const ErrorInfo* info)
{
    std::string context;
    if (buffer_ex_ && buffer_ex_->file_name() && *buffer_ex_->file_name())
        context = buffer_ex_->file_name();
    else if (buffer_)
        context = type_name(typeid(*buffer_));
    else
        context = name_;
    TextualErrorInfo fallback("i/o error");
    ErrorInfo named(context.c_str(), info ? info : &fallback);
    OX_THROW_AT(failure_location, Failure(named));
}

bool Stream::guard_read()
{
    // state_incomplete alone does not stop reading, since a skipped object leaves the position at
    // the next record. The other bits do, and each refused read adds state_failed, which throws
    // when masked.
    if (state_ & ~state_incomplete) {
        add_state(state_failed);
        return false;
    }
    return true;
}

// Lets state_incomplete pass as guard_read does, but a stream that is already broken is refused
// quietly: no bit is added, so this path does not throw.
bool Stream::guard_write()
{
    if (state_ & ~state_incomplete)
        return false;
    if (!buffer_) {
        add_state(state_no_buffer | state_failed);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// IStream

IStream::IStream() = default;

IStream::IStream(std::streambuf* buffer, Registry* registry) { init(buffer, registry); }

IStream::~IStream()
{
    // The legacy registry may be the one in use.
    if (registry() == legacy_registry_.get())
        set_registry(nullptr);
}

// The new registry is set before the legacy one is released, so that the base class does not keep
// pointing at a registry that is gone. Setting depth_ to 0 starts the nesting count afresh.
void IStream::init(std::streambuf* buffer, Registry* registry)
{
    attach(buffer);
    set_registry(registry, false);
    legacy_registry_.reset();
    depth_ = 0;
}

// Repeats sgetn until it yields nothing, because a buffer may deliver fewer bytes than asked in
// one call. The state is not checked first, which lets read_header probe a stream whatever its
// state; ordinary readers go through read_guarded.
std::size_t IStream::read(void* destination, std::size_t count)
{
    std::streambuf* buffer = rdbuf();
    if (!buffer) {
        add_state(state_short | state_failed);
        return 0;
    }
    std::size_t got = 0;
    char* out = static_cast<char*>(destination);
    while (got < count) {
        // sgetn takes a signed count, so a larger request is split to fit std::streamsize.
        const std::size_t piece = std::min<std::size_t>(count - got, std::numeric_limits<std::streamsize>::max());
        const std::streamsize n = buffer->sgetn(out + got, static_cast<std::streamsize>(piece));
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    if (got < count)
        add_state(state_short | state_failed);
    return got;
}

std::size_t IStream::read_partial(void* destination, std::size_t count)
{
    std::streambuf* buffer = rdbuf();
    if (!buffer) {
        add_state(state_short | state_failed);
        return 0;
    }
    std::size_t got = 0;
    char* out = static_cast<char*>(destination);
    while (got < count) {
        const std::streamsize n = buffer->sgetn(out + got, static_cast<std::streamsize>(count - got));
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    // With some bytes read only state_short is set and good() stays true, so the caller can use
    // what came. The next guarded read still refuses and turns the state into a failure.
    if (got < count)
        add_state(got == 0 ? (state_short | state_failed) : state_short);
    return got;
}

bool IStream::read_guarded(void* destination, std::size_t count)
{
    if (!guard_read())
        return false;
    return read(destination, count) == count;
}

// Works by seeking backwards, so it needs a buffer that can seek; on a failed stream it does
// nothing.
void IStream::unget(std::size_t count)
{
    if (rdbuf() && good())
        rdbuf()->pubseekoff(-static_cast<std::streamoff>(count), std::ios_base::cur, std::ios_base::in);
}

std::int64_t IStream::tell()
{
    if (!rdbuf() || failed())
        return -1;
    return buffer_position(rdbuf(), std::ios_base::in);
}

// Position -1 is refused because tell uses it for failure, so the result of a failed tell can be
// passed on unchecked.
std::int64_t IStream::seek(std::int64_t position)
{
    if (!rdbuf() || failed() || position == -1)
        return -1;
    return static_cast<std::int64_t>(rdbuf()->pubseekpos(position, std::ios_base::in));
}

// Probes for the magic in two steps, 4 bytes and then the other 13, and falls back to the legacy
// format by going back to the start. Whichever format is found, the registry in use before the
// call is dropped.
bool IStream::read_header()
{
    // A buffer that cannot report its position has no place to return to, so the legacy fallback
    // below fails for it, while a stream with a header can still be read.
    const std::int64_t start = tell();
    if (start == -1)
        set_flags(flags() & ~flag_lengths);

    // The base class must let go of the legacy registry before the reset below destroys it.
    if (registry() == legacy_registry_.get())
        set_registry(nullptr);
    legacy_registry_.reset();
    // A registry given to init is dropped too. A stream with a header then gets the default one on
    // its first object operation.
    set_registry(nullptr);

    // The probe must leave no trace: only a missing buffer may throw, and the state is put back.
    const unsigned saved_mask = exceptions();
    const unsigned saved_state = state();
    exceptions(state_no_buffer);
    if (!rdbuf()) {
        try {
            add_state(state_no_buffer);
        } catch (...) {
            exceptions(saved_mask);
            throw;
        }
    }
    char magic[stream_magic_size];
    const std::size_t got = read(magic, 4);
    exceptions(saved_mask);
    // Restored with the bits from before the probe, so a source shorter than 4 bytes does not
    // count as failed and can still be read as legacy.
    restore_state(saved_state);

    if (got == 4 && std::memcmp(magic, stream_magic, 4) == 0) {
        if (read_partial(magic + 4, stream_magic_size - 4) == stream_magic_size - 4 &&
            std::memcmp(magic + 4, stream_magic + 4, stream_magic_size - 4) == 0) {
            std::uint32_t stored = 0;
            if (read_pod(stored).good()) {
                // The length flag comes from the file alone: a stored word of 2 turns it on and 0
                // turns it off, whatever attach had set. Bit 0 of the stored word is ignored.
                set_flags((flags() & ~flag_lengths) | (stored & ~1u));
                return true;
            }
            // The magic without its flags word is no header: such a stream is legacy like any other.
        }
    }

    // A legacy stream: no header, the legacy registry, no object lengths, read from the first byte.
    set_state(0);
    legacy_registry_ = std::make_unique<Registry1>();
    // Not owned by the base class, because legacy_registry_ already owns it and a second owner
    // would delete it twice.
    set_registry(legacy_registry_.get(), false);
    set_flags(flags() & ~flag_lengths);
    if (start == -1 || rdbuf()->pubseekpos(start, std::ios_base::in) == std::streampos(-1)) {
        TextualErrorInfo info("Failed to open legacy stream.");
        add_state(state_failed, &info);
        return false;
    }
    return true;
}

// The registry answers false when no body follows; the result is then null or an object read
// earlier. Otherwise the body is loaded by the given factory, or failing that by the one the
// record names. With neither, the body is skipped, which works only in streams that carry object
// lengths.
Object* IStream::load_object(AbstractFactory* factory)
{
    last_object_new_ = false;
    Registry& registry = registry_or_default();
    ObjectRecord record;
    record.factory = factory;
    record.kind = object_kind();
    RecordKey key;
    if (!registry.read_object_header(*this, record, key))
        return static_cast<Object*>(record.result);
    if (record.result)
        throw_not_implemented();

    AbstractFactory* maker = factory ? factory : record.factory;
    if (maker) {
        void* made = nullptr;
        Object* object = load_body(*maker, &key, made);
        // Set after the body is done, since nested calls of load_object overwrite these fields on
        // the way; they end up describing the outer object. If load_body throws, the flag keeps
        // the false it got at the start or from a nested call that set it, and the object made
        // here has already been disposed.
        last_object_new_ = object != nullptr;
        last_key_ = key.key;
        last_factory_ = maker;
        last_made_ = made;
        return object;
    }

    if (!skip_object())
        return nullptr;
    // Registering null under the key makes later references to the skipped object read as null.
    registry.register_object(nullptr, object_kind(), key);
    io_warning_log << "Object skipped." << std::endl;
    add_state(state_incomplete);
    return nullptr;
}

void IStream::discard_last_object()
{
    if (!last_object_new_ || !failed())
        return;
    // Cleared first, so a second call does not dispose the same object again.
    last_object_new_ = false;
    registry_or_default().forget_object(RecordKey{last_key_});
    // Takes the pointer that create_obj returned, which need not equal the Object pointer made
    // from it by as_object.
    last_factory_->dispose_obj(last_made_);
}

void IStream::discard_last_block()
{
    if (!last_block_new_ || !failed())
        return;
    last_block_new_ = false;
    registry_or_default().forget_object(RecordKey{last_block_key_});
    last_block_factory_->dispose_obj(last_block_);
}

// Makes the object, registers it, lets it load itself and then checks that it consumed what the
// length word promised. A null result means nothing is left behind. A non-null result can still
// come with a failed stream, and the caller then decides through discard_last_object.
Object* IStream::load_body(AbstractFactory& factory, const void* key_scratch, void*& made_out)
{
    const RecordKey& key = *static_cast<const RecordKey*>(key_scratch);
    const bool lengths = (flags() & flag_lengths) != 0;
    std::uint32_t length = 0;
    if (lengths && !read_pod(length).good())
        return nullptr;
    // depth_ counts the bodies being loaded at this moment, so 1024 may be open at once and the
    // next one is refused before its object is made.
    if (depth_ >= max_object_depth) {
        io_error_log << "Object: " << factory.name() << " - nested too deep." << std::endl;
        add_state(state_failed);
        return nullptr;
    }
    // Taken after the length word, because the length covers the body only.
    const std::int64_t start = buffer_position(rdbuf(), std::ios_base::in);

    Registry& registry = registry_or_default();
    void* made = factory.create_obj();
    Object* object = made ? factory.as_object(made) : nullptr;
    if (!object) {
        if (made)
            factory.dispose_obj(made);
        io_error_log << "Object: " << factory.name() << " - the factory makes no stream object." << std::endl;
        add_state(state_failed);
        return nullptr;
    }
    // Must come before load: a body may hold pointers back to its own object, and these are
    // resolved through the registry.
    registry.register_object(object, object_kind(), key);
    made_out = made;
    ++depth_;
    try {
        object->load(*this);
    } catch (...) {
        --depth_;
        // The key is forgotten before the object is disposed, so the registry does not keep a
        // pointer to a destroyed object.
        registry.forget_object(key);
        factory.dispose_obj(made);
        throw;
    }
    --depth_;
    // add_state throws here when masked, and the caller then never receives the object, so it is
    // cleaned up as after a failed load.
    try {
        if (lengths && start != -1) {
            const std::int64_t end = buffer_position(rdbuf(), std::ios_base::in);
            // With a body starting at 104 and a length of 26 the end must be 130; stopping at 126
            // is reported as less, 134 as more. Either way the following records would be read
            // from the wrong place, so the stream fails.
            const std::int64_t expected = start + static_cast<std::int64_t>(length);
            if (end != expected) {
                error_log << "Object: " << factory.name() << " - "
                          << (end < expected ? "loaded less than must" : "loaded more than must") << std::endl;
                add_state(state_no_buffer | state_failed);
            }
        }
    } catch (...) {
        registry.forget_object(key);
        factory.dispose_obj(made);
        throw;
    }
    return object;
}

// Reads the record head, a u32 size and that many bytes. In contrast to load_body, the block is
// registered only once its bytes are complete, as raw bytes are not parsed and cannot refer back
// to the block.
void* IStream::read_raw_ptr(AbstractFactory* factory)
{
    last_block_new_ = false;
    Registry& registry = registry_or_default();
    ObjectRecord record;
    record.factory = factory;
    record.kind = factory ? factory->block_kind() : plain_block_kind();
    RecordKey key;
    if (!registry.read_object_header(*this, record, key))
        return record.result;
    if (record.result)
        throw_not_implemented();

    std::uint32_t size = 0;
    if (!read_pod(size).good())
        return nullptr;
    if (factory) {
        void* block = factory->create_obj();
        if (!block) {
            // Nothing wants these bytes (the holder of a block whose object was skipped): step over them and
            // let later references to the block read null, as for a skipped object.
            std::string unused;
            if (!read_chunked(*this, size, unused))
                return nullptr;
            registry.register_object(nullptr, record.kind, key);
            return nullptr;
        }
        // The factory sees the size before anything is read and refuses one that does not suit it
        // by returning null.
        void* data = factory->raw_data(block, size);
        if (!data) {
            io_error_log << "Invalid block size (" << size << ")." << std::endl;
            factory->dispose_obj(block);
            add_state(state_failed);
            return nullptr;
        }
        bool complete = false;
        try {
            complete = read(data, size) == size;
        } catch (...) {
            factory->dispose_obj(block);
            throw;
        }
        if (!complete) {
            factory->dispose_obj(block);
            return nullptr;
        }
        registry.register_object(block, record.kind, key);
        // Remembered only for blocks made by a factory; a plain block leaves the flag false, so
        // discard_last_block does not touch it.
        last_block_new_ = true;
        last_block_key_ = key.key;
        last_block_factory_ = factory;
        last_block_ = block;
        return block;
    }
    std::string bytes;
    // The bytes are gathered in a string first, so the block is allocated only when its data has
    // arrived and a short read leaves nothing to free.
    if (!read_chunked(*this, size, bytes))
        return nullptr;
    // At least one byte is requested, so an empty block does not turn into a zero-size allocation.
    void* block = Allocator::allocate(size ? size : 1);
    if (size)
        std::memcpy(block, bytes.data(), size);
    registry.register_object(block, record.kind, key);
    return block;
}

// Moves forward from just behind the length word. A length of 0xFFFFFFFF is the placeholder that
// save_object writes before it knows the real one, so it cannot be used for seeking.
bool IStream::skip_object()
{
    std::uint32_t length = 0;
    if (!read_pod(length).good())
        return false;
    const char* message = nullptr;
    if (!(flags() & flag_lengths))
        message = "Failed to skip object.";
    else if (length == 0xFFFFFFFFu)
        message = "Data length is not available for skipping.";
    else if (rdbuf()->pubseekoff(static_cast<std::streamoff>(length), std::ios_base::cur, std::ios_base::in) ==
             std::streampos(-1))
        message = "Seek failed while skipping data.";
    if (!message)
        return true;
    io_error_log << message << std::endl;
    add_state(state_failed);
    return false;
}

// ---------------------------------------------------------------------------------------------------------------
// OStream

OStream::OStream() = default;

OStream::OStream(std::streambuf* buffer, Registry* registry) { init(buffer, registry); }

OStream::~OStream() = default;

void OStream::init(std::streambuf* buffer, Registry* registry)
{
    attach(buffer);
    set_registry(registry, false);
}

// Writing nothing succeeds even on a failed stream, so a true result for a count of 0 says nothing
// about the state.
bool OStream::write(const void* source, std::size_t count)
{
    if (count == 0)
        return true;
    if (!guard_write())
        return false;
    std::size_t put = 0;
    const char* in = static_cast<const char*>(source);
    while (put < count) {
        const std::size_t piece = std::min<std::size_t>(count - put, std::numeric_limits<std::streamsize>::max());
        const std::streamsize n = rdbuf()->sputn(in + put, static_cast<std::streamsize>(piece));
        if (n <= 0)
            break;
        put += static_cast<std::size_t>(n);
    }
    if (put < count) {
        add_state(state_short | state_failed);
        return false;
    }
    return true;
}

std::int64_t OStream::tell()
{
    if (!rdbuf() || failed())
        return -1;
    return buffer_position(rdbuf(), std::ios_base::out);
}

std::int64_t OStream::seek(std::int64_t position)
{
    if (!rdbuf() || failed() || position == -1)
        return -1;
    return static_cast<std::int64_t>(rdbuf()->pubseekpos(position, std::ios_base::out));
}

// Object lengths are filled in by seeking back, so the flag is dropped when the position is
// unknown. This has to happen before the flags word is stored, as the reader learns from it
// whether length words are present.
bool OStream::write_header()
{
    if (tell() == -1)
        set_flags(flags() & ~flag_lengths);
    if (!(state() & ~state_incomplete))
        write(stream_magic, stream_magic_size);
    const std::uint32_t stored = flags();
    return write_pod(stored).good();
}

// The registry writes the record head and answers true only if a body must follow. With lengths
// on, a placeholder is written, then the body, and the placeholder is overwritten at the end.
void OStream::save_object(const Object* obj, const char* type_name, bool always_new)
{
    Registry& registry = registry_or_default();
    if (!registry.write_object_header(*this, obj, false, type_name, always_new))
        return;
    try {
        if (!(flags() & flag_lengths)) {
            obj->save(*this);
            return;
        }
        const std::int64_t start = tell();
        write_pod(std::uint32_t{0xFFFFFFFFu});
        if (failed())
            return;
        obj->save(*this);
        const std::int64_t end = tell();
        // The 4 bytes of the length word are taken off: a placeholder at 100 and an end at 130
        // give 26. If save failed the stream, tell answers -1 and the placeholder stays. Lengths
        // stop at 0xFFFFFFFE because the next value is the placeholder.
        const std::int64_t length = end - start - 4;
        if (end == -1 || length < 0 || length > 0xFFFFFFFEll || seek(start) == -1) {
            add_state(state_incomplete);
            return;
        }
        write_pod(static_cast<std::uint32_t>(length));
        // Without returning to the end, the next record would overwrite this body.
        if (seek(end) == -1)
            add_state(state_failed);
    } catch (...) {
        // The body is cut short; the stream cannot be trusted any more.
        mark_state(state_no_buffer | state_failed);
        throw;
    }
}

// The size is known beforehand, so nothing needs patching and this also works on a buffer that
// cannot seek. The true passed to the registry marks the record as a raw block.
void OStream::write_raw_ptr(const void* block, std::uint32_t size, const char* type_name, bool always_new)
{
    Registry& registry = registry_or_default();
    if (!registry.write_object_header(*this, block, true, type_name, always_new))
        return;
    write_pod(size);
    write(block, size);
}

// ---------------------------------------------------------------------------------------------------------------
// Strings and containers

OStream& write_chars(OStream& stream, const char* text, std::size_t count)
{
    // The count 0xFFFFFFFF is kept out because read_string and read_wstring take it as an empty
    // string.
    if (count >= 0xFFFFFFFFu) {
        stream.add_state(state_failed);
        return stream;
    }
    if (stream.write_pod(static_cast<std::uint32_t>(count)).good())
        stream.write(text, count);
    return stream;
}

OStream& write_chars(OStream& stream, const std::string& text) { return write_chars(stream, text.data(), text.size()); }

OStream& write_wchars(OStream& stream, const wchar_t* text, std::size_t count)
{
    // Code points above U+FFFF become surrogate pairs; the count is that of the 16-bit units.
    std::vector<unsigned char> units;
    units.reserve(count * 2);
    auto put = [&units](std::uint32_t unit) {
        units.push_back(static_cast<unsigned char>(unit & 0xFF));
        units.push_back(static_cast<unsigned char>(unit >> 8));
    };
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t c = static_cast<std::uint32_t>(text[i]);
        // Values beyond the Unicode range have no UTF-16 form and become the replacement
        // character.
        if (c > 0x10FFFF)
            c = 0xFFFD;
        if (c > 0xFFFF) {
            // U+1F600 leaves 0xF600 here; its upper bits 0x3D give the unit 0xD83D and its lower
            // ten bits 0x200 give 0xDE00.
            c -= 0x10000;
            put(0xD800 + (c >> 10));
            put(0xDC00 + (c & 0x3FF));
        } else {
            put(c);
        }
    }
    const std::size_t n = units.size() / 2;
    if (n >= 0xFFFFFFFFu) {
        stream.add_state(state_failed);
        return stream;
    }
    if (stream.write_pod(static_cast<std::uint32_t>(n)).good())
        stream.write(units.data(), units.size());
    return stream;
}

OStream& write_wchars(OStream& stream, const std::wstring& text)
{
    return write_wchars(stream, text.data(), text.size());
}

IStream& read_string(IStream& stream, std::string& text)
{
    text.clear();
    std::uint32_t count = 0;
    if (!stream.read_pod(count).good() || count == 0xFFFFFFFFu)
        return stream;
    // The result needs no check: on a short read the text is already empty and the stream failed.
    read_chunked(stream, count, text);
    return stream;
}

IStream& read_wstring(IStream& stream, std::wstring& text)
{
    text.clear();
    std::uint32_t count = 0;
    if (!stream.read_pod(count).good() || count == 0xFFFFFFFFu)
        return stream;
    std::string bytes;
    if (!read_chunked(stream, std::size_t{count} * 2, bytes))
        return stream;
    text.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t unit = static_cast<unsigned char>(bytes[2 * i]) |
                                   (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[2 * i + 1])) << 8);
        // The test on i + 1 keeps the look at the following unit inside the bytes read.
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < count) {
            const std::uint32_t next = static_cast<unsigned char>(bytes[2 * i + 2]) |
                                       (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[2 * i + 3])) << 8);
            if (next >= 0xDC00 && next < 0xE000) {
                // Undoes the split in write_wchars: 0xD83D and 0xDE00 give 0x10000 + 0xF400 +
                // 0x200 = 0x1F600. The extra step of i passes over the second unit.
                text.push_back(static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00)));
                ++i;
                continue;
            }
        }
        // A surrogate without its partner is kept as it stands and does not fail the stream.
        text.push_back(static_cast<wchar_t>(unit));
    }
    return stream;
}

bool read_count(IStream& stream, std::uint32_t& count)
{
    count = 0;
    std::uint32_t value = 0;
    if (!stream.read_pod(value).good())
        return false;
    // The second u32 is taken as it is: 0xFFFFFFFE followed by 7 gives 7. If either read fails,
    // count stays 0.
    if (value == count_marker && !stream.read_pod(value).good())
        return false;
    count = value;
    return true;
}

IStream& read_float_in(IStream& stream, float& value, float low, float high)
{
    // Read into a local first, so a refused number does not reach the caller's variable.
    float read = 0.0f;
    if (!stream.read_pod(read).good())
        return stream;
    // Written so that NaN, which compares false with everything, is refused too.
    if (!(read >= low && read <= high)) {
        TextualErrorInfo info("a number outside its range");
        stream.add_state(state_failed, &info);
        return stream;
    }
    value = read;
    return stream;
}

OStream& write_string_vector(OStream& stream, const std::vector<std::string>& strings)
{
    // A size equal to count_marker would make read_count expect a second count, so such sizes are
    // refused before anything is written.
    if (strings.size() >= count_marker) {
        stream.add_state(state_failed);
        return stream;
    }
    return write_string_range(stream, strings.begin(), strings.end(), static_cast<std::uint32_t>(strings.size()));
}

// Strings read before a failure stay in the vector, so the caller must check the state to know
// whether the list is complete.
IStream& read_string_vector(IStream& stream, std::vector<std::string>& strings)
{
    return read_list(stream, strings, [](IStream& in, std::string& text) { read_string(in, text); });
}

IStream& read_string_list(IStream& stream, std::list<std::string>& strings)
{
    return read_list(stream, strings, [](IStream& in, std::string& text) { read_string(in, text); });
}

OStream& write_string_map(OStream& stream, const std::map<std::string, std::string>& map)
{
    // The key type is const as in the map's own entries; without it each entry would be copied
    // into a temporary pair.
    return write_list(stream, map, [](OStream& out, const std::pair<const std::string, std::string>& entry) {
        write_chars(out, entry.first);
        write_chars(out, entry.second);
    });
}

IStream& read_string_map(IStream& stream, std::map<std::string, std::string>& map)
{
    map.clear();
    std::uint32_t count = 0;
    if (!stream.read_pod(count).good())
        return stream;
    for (std::uint32_t i = 0; i < count && stream.good(); ++i) {
        std::string key;
        std::string value;
        read_string(stream, key);
        read_string(stream, value);
        // If the key fails, reading the value is refused as well, so a pair is stored only when
        // both halves came. Earlier pairs stay in the map.
        if (stream.good())
            map[key] = std::move(value);
    }
    return stream;
}

OStream& write_string_int_map(OStream& stream, const std::map<std::string, std::int32_t>& map)
{
    return write_list(stream, map, [](OStream& out, const std::pair<const std::string, std::int32_t>& entry) {
        write_chars(out, entry.first);
        out.write_pod(entry.second);
    });
}

IStream& read_string_int_map(IStream& stream, std::map<std::string, std::int32_t>& map)
{
    map.clear();
    std::uint32_t count = 0;
    if (!read_count(stream, count))
        return stream;
    for (std::uint32_t i = 0; i < count && stream.good(); ++i) {
        std::string key;
        read_string(stream, key);
        std::int32_t value = 0;
        // A failed key makes this read refuse too, so one check covers both halves.
        if (stream.read_pod(value).good())
            map[key] = value;
    }
    return stream;
}

IOVersionException::IOVersionException(std::uint32_t version, const char* block_name, std::uint32_t highest)
    : Exception("Attempt to load a newer version (" + std::to_string(version) + ") of io-block " +
                (block_name ? block_name : "") + ". The maximum supported loadable version: " + std::to_string(highest))
{
}

// With highest 3, version 3 is returned and version 4 throws, whatever the exception mask is. A
// failed read gives 0, which the caller can tell from a real version 0 only by the stream state.
std::uint32_t read_io_version(IStream& stream, const char* block_name, std::uint32_t highest)
{
    std::uint32_t version = 0;
    stream.read_pod(version);
    if (version > highest)
        throw IOVersionException(version, block_name, highest);
    return version;
}

} // namespace oxlin::io
