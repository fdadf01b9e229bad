#pragma once
// Splitting a file path into folder, file name and stem. Both "\" and "/" separate, and the parts keep the
// separators they had, so that directory + stem + a new ending names a file beside the original (the frame data
// of an animation, "tree_anim.dat" beside "tree.a3d").
#include <string>

namespace oxlin::kite {

// The part after the last separator; the whole path when there is none.
std::string path_file_name(const std::string& path);
// The path up to and with its last separator; empty when there is none.
std::string path_directory(const std::string& path);
// The file name without its extension (from its last "." on); the whole file name when it has no ".".
std::string path_stem(const std::string& path);

} // namespace oxlin::kite
