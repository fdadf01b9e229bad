// A read-only view faults its pages back from the file unchanged, so they may go whenever no one needs them. The
// kernel maps pages beside a faulted one (whole large folios of the page cache among them), which an entry's own
// pages do not cover: the whole view goes when its archive's last open entry closes. Files still open on other
// threads only fault back what they read next.
#include "appframework/pak/pak_pages.h"

#include "platform/files/mapping.h"

namespace {
void release_view_range(PakArchive& archive, std::uint32_t start, std::uint32_t size)
{
    if (archive.view != nullptr && size > 0)
        platform::release_view_pages(archive.view + start, size);
}
} // namespace

void release_archive_pages(PakArchive& archive) { release_view_range(archive, 0, archive.size); }

void note_entry_opened(const PakEntry& entry)
{
    if (entry.archive != nullptr)
        entry.archive->open_files.fetch_add(1, std::memory_order_relaxed);
}

void note_entry_closed(const PakEntry& entry)
{
    PakArchive* archive = entry.archive;
    if (archive == nullptr)
        return;
    if (archive->open_files.fetch_sub(1, std::memory_order_acq_rel) == 1)
        release_archive_pages(*archive);
    else
        release_view_range(*archive, static_cast<std::uint32_t>(entry.start), static_cast<std::uint32_t>(entry.size));
}
