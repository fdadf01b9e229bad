/*
 * Builds the text the player reads when game data fails, by asking the published pak interface
 * which archive holds the name and, failing that, whether an archive was refused.
 * damaged_document_message builds on damaged_data_message and takes an unchanged symptom as the
 * sign that no archive is involved. read_game_document turns a parser's exception into a
 * DamagedGameData carrying that text.
 */
#include "appframework/pak/damaged_data.h"

#include "appframework/pak/pak_interface.h"
#include "oxlin/core/log.h"

namespace Kite {

namespace {

const char* const remedy = " Reinstalling the game should mend it.";

std::string archive_named(const std::string& path) { return "The game data archive \"" + path + "\""; }

} // namespace

std::string damaged_data_message(const std::string& name, const std::string& symptom)
{
    const PakInterface* paks = get_pak_interface();
    if (paks == nullptr)
        return symptom;
    const std::string holder = paks->archive_holding(name);
    if (!holder.empty())
        return archive_named(holder) + " is damaged: " + name + " in it cannot be read." + remedy + "\n(" + symptom +
               ")";
    // A refused archive entered no names, so the missing one may have been in it; with several
    // refused, the first is named.
    if (!paks->refused_archives().empty()) {
        const RefusedArchive& refused = paks->refused_archives().front();
        return archive_named(refused.path) + " " + refused.reason + ", so " + name + " is missing." + remedy + "\n(" +
               symptom + ")";
    }
    return symptom;
}

std::string refused_archive_message()
{
    const PakInterface* paks = get_pak_interface();
    if (paks == nullptr || paks->refused_archives().empty())
        return {};
    const RefusedArchive& refused = paks->refused_archives().front();
    return archive_named(refused.path) + " " + refused.reason + "." + remedy;
}

std::string damaged_document_message(const std::string& path, const std::string& symptom)
{
    const std::string named = damaged_data_message(path, symptom);
    if (named != symptom)
        return named;
    return "The game data file \"" + path + "\" is damaged: it cannot be read whole." + remedy + "\n(" + symptom + ")";
}

void read_game_document(const std::string& path, const std::function<void()>& read)
{
    try {
        read();
    } catch (const DamagedGameData&) {
        // Already worded by a nested read: wrapping it again would name the outer document instead
        // of the damaged one.
        throw;
    } catch (const std::exception& e) {
        const std::string message = damaged_document_message(path, e.what());
        oxlin::error_log << message << std::endl;
        throw DamagedGameData(message);
    }
}

} // namespace Kite
