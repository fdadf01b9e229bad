#pragma once
// The pages of an archive's mapped view that reads brought in, given back when nothing needs them: every page
// read through the view would otherwise stay resident for the program's life.
#include "appframework/pak/pak_interface.h"

// The whole view's pages (after the directory is read).
void release_archive_pages(PakArchive& archive);
// An entry of the archive opened, and closed: the pages its bytes lie on go when it closes, and the whole view's
// when it was the archive's last open entry.
void note_entry_opened(const PakEntry& entry);
void note_entry_closed(const PakEntry& entry);
