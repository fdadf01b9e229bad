#pragma once
// The small files the programs keep in the per-user folder (profiles, high scores, options, saved games, the
// statistics save, the install id, the delayed patch actions): read whole, and written whole to a temporary file
// beside the target that is flushed to the disk, renamed into place and followed by a flush of the folder, so
// neither a killed process nor a power cut leaves a torn or empty file under the target's name. A write counts
// as done only once all of that succeeded; on any failure the old file stays as it was and the temporary goes.
//
// A temporary is the target's name + ".tmp"; those left behind by a killed process are removed by
// remove_stale_temporaries at the next start.
#include <functional>
#include <string>
#include <system_error>

namespace oxlin::io {
class IStream;
class OStream;
} // namespace oxlin::io

namespace oxlin::kite {

// False when the file cannot be read.
bool read_whole_file(const std::string& path, std::string& bytes);
// Creates the folders first unless told not to. On failure the error (errno's category) says why, for the
// player's message.
bool write_whole_file(const std::string& path, const std::string& bytes, bool create_folders = true,
                      std::error_code* error = nullptr);

// The stream header, then the body; false when anything fails (a reader's exception included, which is logged).
// A file whose layout has nothing after the body is read with whole: bytes left over mean a damaged count.
bool read_object_file(const std::string& path, const std::function<void(io::IStream&)>& body, bool whole = false);
bool write_object_file(const std::string& path, const std::function<void(io::OStream&)>& body,
                       std::error_code* error = nullptr);

// Removes the temporaries of whole-file writes (names ending in ".tmp") in the folder and, to the given depth,
// in its sub-folders; the number removed. Only regular files are touched, never through a link.
int remove_stale_temporaries(const std::string& folder, int depth = 1);

} // namespace oxlin::kite
