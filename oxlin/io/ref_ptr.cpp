/*
 * Supplies the identity of count blocks in a stream and the reporting of refused holders.
 */
#include "oxlin/io/ref_ptr.h"

#include "oxlin/io/io_log.h"

namespace oxlin {

namespace {
// Only its address matters, as a unique mark.
const char count_block_kind_tag = 0;
} // namespace

const void* PtrRefs::kind() { return &count_block_kind_tag; }

namespace refs_detail {

void refuse_holder(io::IStream& stream, const char* what)
{
    // Logged first, because add_state may throw.
    io::detail::io_error_log << "Invalid counted holder: " << what << "." << std::endl;
    stream.add_state(io::state_failed);
}

} // namespace refs_detail

} // namespace oxlin
