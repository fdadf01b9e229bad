
/*
 * Hashes a file's contents page by page into a hash the caller supplies, so memory use does not
 * grow with the file. The hash is initialised only after the file has opened, and it is finished
 * only when reading has ended without a throw; the digest is then read from the hash, not from the
 * return value.
 */
#include "oxlin/crypt/hash.h"
#include "oxlin/files/file.h"
#include "platform/win32.h"

namespace oxlin::crypt {

namespace {

const char* const utils_file = "..\\src\\crypt\\utils";
const char* const function = "oxlin::crypt::calculate_hash";

} // namespace

bool calculate_hash(const char* file, Hash& hash, std::size_t size)
{
    oxlin::File f;
    if (!f.open(file, open_in | open_binary)) {
        const auto* system = dynamic_cast<const SystemErrorInfo*>(f.last_error());
        const SystemErrorInfo info(system != nullptr ? system->code() : 0, file);
        OX_THROW_AT((SourceLocation{utils_file, 88, function}), oxlin::Exception(info));
    }

    constexpr DWORD block = AbstractFile::page_size;
    unsigned char buffer[block];
    hash.init();
    if (size == 0) {
        for (;;) {
            const DWORD got = f.read(buffer, block);
            if (got == 0)
                break;
            hash.update(buffer, got);
        }
    } else {
        // Only the bytes actually read are hashed: a file shorter than the length asked is an error, never a
        // digest over whatever the buffer held.
        std::size_t left = size;
        while (left > 0) {
            // Compared before the cast, so a length beyond 32 bits is not cut short. With size 10
            // and a 6-byte file, the first read leaves 4 and the next returns 0, which throws.
            const DWORD want = left < block ? static_cast<DWORD>(left) : block;
            const DWORD got = f.read(buffer, want);
            if (got > 0)
                hash.update(buffer, got);
            left -= got;
            if (got == 0) {
                const TextualErrorInfo info("unexpected end of file", file);
                OX_THROW_AT((SourceLocation{utils_file, 100, function}), oxlin::Exception(info));
            }
        }
    }
    hash.finish();
    return f.close();
}

} // namespace oxlin::crypt
