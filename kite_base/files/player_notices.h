#pragma once
// What the player is told about their own files. A failure the player must act on (a save that cannot be
// written) or must know of (a damaged file that was kept aside and replaced) is said once per run, in words,
// through the application's message box (the system's box when no application runs), and logged. A damaged
// file is moved aside to its name + ".bad" (".bad.1", ... when kept before) before anything is written in its place,
// so that it is never lost.
#include <string>
#include <system_error>
#include <vector>

namespace oxlin::kite {

// Shows the text once per key for the run; later calls with the same key only log it.
void tell_player(const std::string& key, const std::string& text);

// "Your progress could not be saved ..." naming the folder of the path and the reason, once per run.
void tell_save_failed(const std::string& path, const std::error_code& error);

// The reason of a failed write in the player's words ("the disk is full", ...).
std::string failure_in_words(const std::error_code& error);

// How many damaged copies of one file are kept beside it.
constexpr unsigned kept_damaged_copies = 8;
// The name of a damaged copy: path + ".bad" for the first (index 0), path + ".bad.<index>" for the later ones.
std::string damaged_copy_name(const std::string& path, unsigned index);
// The indexes of the damaged copies kept beside the path, lowest (set aside first) first.
std::vector<unsigned> damaged_copies(const std::string& path);

// Moves the file or folder aside under the damaged copy's name after the highest one kept, so that copies kept
// earlier stay; with kept_damaged_copies copies there already, the lowest numbered (set aside longest ago) are
// removed to make room and the last of them is named in removed (else removed is emptied). The new name, or empty
// when the file could not be moved (the caller must then not write over it). A path that does not exist gives
// empty as well.
std::string keep_damaged_file(const std::string& path, std::string* removed = nullptr);
// The sentence that tells the player which older damaged copy made room, or empty when none did.
std::string room_made_words(const std::string& removed);

// Whether the path names anything at all (a file, a folder, a link), as opposed to being missing.
bool path_exists(const std::string& path);
// Whether it is a plain file (a link to one counts): a folder, a pipe or a device in a file's place is not.
bool is_plain_file(const std::string& path);

} // namespace oxlin::kite
