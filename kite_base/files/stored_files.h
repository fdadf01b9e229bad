#pragma once
// The small object-stream files the framework keeps in the per-user folder (the statistics save, the install id,
// the delayed patch actions): read whole, and written whole to a temporary file that is renamed into place, so
// an interrupted write never leaves a truncated file.
#include <functional>
#include <string>

namespace oxlin::io {
class IStream;
class OStream;
} // namespace oxlin::io

namespace oxlin::kite {

// False when the file cannot be read.
bool read_whole_file(const std::string& path, std::string& bytes);
// Creates the folders first unless told not to.
bool write_whole_file(const std::string& path, const std::string& bytes, bool create_folders = true);

// The stream header, then the body; false when anything fails (a reader's exception included, which is logged).
bool read_object_file(const std::string& path, const std::function<void(io::IStream&)>& body);
bool write_object_file(const std::string& path, const std::function<void(io::OStream&)>& body);

} // namespace oxlin::kite
