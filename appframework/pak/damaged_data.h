#pragma once
// What the player reads when the game's own data cannot be used. A picture that does not decode or a document
// cut short is only the symptom; the player can act on the archive or file that is damaged (reinstall the game),
// so the message names that first and keeps the symptom after it for the log's reader. The archives are asked
// which one holds the name, or which one was refused at start-up so that the name went missing.
#include <functional>
#include <stdexcept>
#include <string>

namespace Kite {

// Thrown where damaged game data stops the game, with the message below as its text. A type of its own, so that
// a reader of the player's files on the way (a saved game names the locations it reads) lets it through instead
// of taking the player's good file for the damaged one.
class DamagedGameData : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The symptom alone when no archive is involved (a loose file that is simply missing says so itself).
std::string damaged_data_message(const std::string& name, const std::string& symptom);

// The words for the first archive refused as it was added (cut short, or not the bytes it was built with); empty
// when none was. Said at start-up, before anything is read from the data or the player's files.
std::string refused_archive_message();

// For a document that is there but cannot be read whole: names the archive that holds it, else the loose file.
std::string damaged_document_message(const std::string& path, const std::string& symptom);

// Runs the reading of a document of the game's data: a failure of it (a parser's words) is thrown on as
// DamagedGameData with the message above, and logged.
void read_game_document(const std::string& path, const std::function<void()>& read);

} // namespace Kite
