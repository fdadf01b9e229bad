// The demo file: an object stream holding the magic, the version, the random seed, the product version, the
// markers, the named data blocks, the demo-recorded settings, the total update count and the message bytes.
//
// A recording is written beside its predecessor and renamed into place, the predecessor kept as "prev_" + its
// name in the same folder, so neither a failed write nor a new run loses the last good recording. The reader
// trusts no count or length in the file: one that the bytes left cannot hold makes the file invalid before
// anything is allocated for it.
#include <cstdlib>

#include "appframework/app/kite_app_base.h"
#include "oxlin/files/file.h"
#include "oxlin/files/file_system.h"
#include "oxlin/io/fstream.h"
#include "oxlin/utils/random.h"
#include "platform/win32/crt.h"

namespace Kite {

namespace {

constexpr std::uint32_t kDemoMagic = 0x42BEEF78u;
constexpr std::uint32_t kDemoVersion = 3;

// The backup's name: "prev_" before the file name, in the file's own folder.
std::string backup_path(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos)
        return "prev_" + path;
    return path.substr(0, slash + 1) + "prev_" + path.substr(slash + 1);
}

void write_u32(oxlin::io::OStream& s, std::uint32_t v) { s.write_pod(v); }

// The reader's view of the file: the stream and the bytes it has left.
class DemoReader {
public:
    DemoReader(oxlin::io::IStream& stream, std::int64_t size) : stream_(stream), size_(size) {}

    bool u32(std::uint32_t& v)
    {
        v = 0;
        stream_.read_pod(v);
        return stream_.good();
    }
    // A count or length, with its escape: 0xFFFFFFFE says that the real value follows.
    bool counted(std::uint32_t& v)
    {
        if (!u32(v))
            return false;
        return v != oxlin::io::count_marker || u32(v);
    }
    bool text(std::string& t)
    {
        oxlin::io::read_string(stream_, t);
        return stream_.good();
    }
    bool bytes(std::string& out, std::uint32_t length)
    {
        if (length > left())
            return false;
        out.assign(length, '\0');
        return length == 0 || stream_.read_guarded(out.data(), length);
    }
    // Whether count records of at least each bytes can still be in the file.
    bool fits(std::uint32_t count, std::uint32_t each) const
    {
        return static_cast<std::uint64_t>(count) * each <= left();
    }
    std::uint64_t left() const
    {
        const std::int64_t at = stream_.tell();
        return at < 0 || at > size_ ? 0 : static_cast<std::uint64_t>(size_ - at);
    }

private:
    oxlin::io::IStream& stream_;
    std::int64_t size_;
};

} // namespace

void KiteAppBase::WriteDemoFile()
{
    if (!mRecordingDemo)
        return;
    const std::string path = mDemoFilePath;
    const std::string temp = path + ".tmp";
    oxlin::create_parent_directories(path.c_str());
    bool written = false;
    try {
        using namespace oxlin::io;
        OFStream out(temp.c_str(), oxlin::open_out | oxlin::open_truncate,
                     state_failed | state_no_buffer | state_incomplete);
        write_u32(out, kDemoMagic);
        write_u32(out, kDemoVersion);
        write_u32(out, mRandSeed);
        write_chars(out, mProductVersion);
        write_u32(out, static_cast<std::uint32_t>(mDemoMarkerList.size()));
        for (const auto& [name, count] : mDemoMarkerList) {
            write_chars(out, name);
            write_u32(out, static_cast<std::uint32_t>(count));
        }
        write_u32(out, static_cast<std::uint32_t>(mDemoDataBlocks.size()));
        for (const auto& [name, block] : mDemoDataBlocks) {
            write_chars(out, name);
            write_u32(out, static_cast<std::uint32_t>(block.size()));
            out.write(block.data(), block.size());
        }
        write_u32(out, static_cast<std::uint32_t>(mDemoValueMap.size()));
        for (const auto& [key, value] : mDemoValueMap) {
            write_chars(out, key);
            write_chars(out, value);
        }
        write_u32(out, static_cast<std::uint32_t>(mUpdateCount));
        const int length = mDemoBuffer.GetByteLength();
        write_u32(out, static_cast<std::uint32_t>(length));
        out.write(mDemoBuffer.GetData().data(), static_cast<std::size_t>(length));
        written = out.good() && out.close();
    } catch (...) {
        written = false; // a recording that cannot be written is not worth stopping the program for
    }
    if (!written) {
        oxlin::delete_file(temp.c_str());
        return;
    }
    if (oxlin::file_exists(path.c_str())) {
        const std::string previous = backup_path(path);
        oxlin::delete_file(previous.c_str());
        oxlin::rename_file(path.c_str(), previous.c_str());
    }
    if (!oxlin::rename_file(temp.c_str(), path.c_str()))
        oxlin::delete_file(temp.c_str());
}

bool KiteAppBase::ReadDemoFile(std::string* error)
{
    const std::string& path = mDemoFilePath;
    oxlin::io::IFStream in;
    if (!in.open(path.c_str(), oxlin::open_in, 0) || !in.good()) {
        *error = "Demo file not found: " + path;
        return false;
    }
    DemoReader r(in, oxlin::file_size(path.c_str()));
    const std::string invalid = "Invalid demo file.";
    std::uint32_t magic = 0, version = 0, seed = 0;
    if (!r.u32(magic) || magic != kDemoMagic) {
        *error = invalid;
        return false;
    }
    if (!r.u32(version) || version != kDemoVersion) {
        *error = "Invalid demo file version.";
        return false;
    }
    if (!r.u32(seed)) {
        *error = invalid;
        return false;
    }
    mRandSeed = seed;
    SeedAppRandom(seed);
    srand(seed);
    std::string recorded_version;
    if (!r.text(recorded_version)) {
        *error = invalid;
        return false;
    }
    if (recorded_version != mProductVersion) {
        *error = "This demo file appears to be for '" + recorded_version + "'";
        return false;
    }

    std::vector<std::pair<std::string, int>> markers;
    std::map<std::string, std::string> blocks;
    std::map<std::string, std::string> values;
    std::uint32_t count = 0;
    if (!r.counted(count) || !r.fits(count, 8)) {
        *error = invalid;
        return false;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string name;
        std::uint32_t at = 0;
        if (!r.text(name) || !r.u32(at)) {
            *error = invalid;
            return false;
        }
        markers.emplace_back(name, static_cast<int>(at));
    }
    if (!r.u32(count) || !r.fits(count, 8)) {
        *error = invalid;
        return false;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string name, block;
        std::uint32_t length = 0;
        if (!r.text(name) || !r.counted(length) || !r.bytes(block, length)) {
            *error = invalid;
            return false;
        }
        blocks[name] = std::move(block);
    }
    if (!r.u32(count) || !r.fits(count, 8)) {
        *error = invalid;
        return false;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string key, value;
        if (!r.text(key) || !r.text(value)) {
            *error = invalid;
            return false;
        }
        values[key] = std::move(value);
    }
    std::uint32_t total = 0, length = 0;
    std::string messages;
    if (!r.u32(total) || !r.u32(length) || !r.bytes(messages, length)) {
        *error = invalid;
        return false;
    }

    mDemoMarkerList = std::move(markers);
    mDemoDataBlocks = std::move(blocks);
    mDemoValueMap = std::move(values);
    mDemoLength = static_cast<int>(total);
    mDemoBuffer.Clear();
    mDemoBuffer.AssignData(reinterpret_cast<const unsigned char*>(messages.data()), static_cast<int>(length));
    mDemoBuffer.Rewind();
    mLastDemoUpdateCnt = 0;
    mDemoHeaderPending = false;
    return true;
}

} // namespace Kite
