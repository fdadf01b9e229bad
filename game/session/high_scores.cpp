#include "game/session/high_scores.h"

#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <stdexcept>

#include "appframework/pak/damaged_data.h"
#include "game/session/high_scores_testing.h"
#include "oxlin/core/log.h"
#include "oxlin/io/stream.h"
#include "oxlin_kite/app/app_paths.h"
#include "kite_base/files/player_notices.h"
#include "kite_base/files/stored_files.h"
#include "kite_base/xml/pugi_xml_node_reader.h"
#include "oxlin/utils/plain_names.h"
#include "platform/files/paths.h"

namespace oxlin::brackenfold {

namespace {

// The tables by name. Held by pointer so that a table's address stays put while others are added.
std::map<std::string, std::unique_ptr<HighScores>>& registry()
{
    static std::map<std::string, std::unique_ptr<HighScores>> tables;
    return tables;
}

// Decimal text; text that is not a number gives 0, and values beyond 32 bits are held at the nearest end.
std::int32_t decimal(const char* text)
{
    const long long value = std::strtoll(text, nullptr, 10);
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

bool beats(const HighScores::Entry& a, const HighScores::Entry& b)
{
    return a.days < b.days || (a.days == b.days && a.money > b.money);
}

} // namespace

HighScores& HighScores::get(const std::string& name)
{
    auto& tables = registry();
    const auto found = tables.find(name);
    if (found != tables.end())
        return *found->second;
    HighScores& table = *tables.emplace(name, std::make_unique<HighScores>()).first->second;
    try {
        table.load(name);
    } catch (...) {
        // Damaged default rows stop the game; a table half made from them is never kept or saved.
        tables.erase(name);
        throw;
    }
    return table;
}

void HighScores::save_all()
{
    for (auto& [name, table] : registry())
        table->save();
}

void HighScores::load(const std::string& name)
{
    // The name becomes part of a file name: one that could reach outside the profiles folder names no file.
    path_ = is_plain_name(name) ? kite::high_scores_path(name) : std::string();
    std::vector<Entry> rows;
    const bool ok =
        !path_.empty() && kite::read_object_file(
                              platform::native_path(path_),
                              [&rows](io::IStream& stream) {
                                  std::uint32_t count = 0;
                                  if (!io::read_count(stream, count))
                                      return;
                                  for (std::uint32_t i = 0; i < count && stream.good(); ++i) {
                                      Entry row;
                                      stream.read_pod<std::uint32_t>(); // the row's version: all versions are alike
                                      io::read_string(stream, row.name);
                                      stream.read_pod(row.days);
                                      stream.read_pod(row.money);
                                      row.flag = stream.read_pod<std::uint8_t>() != 0;
                                      if (stream.good())
                                          rows.push_back(std::move(row));
                                  }
                              },
                              true);
    if (ok) {
        entries_ = std::move(rows);
        return;
    }
    // A table that is there but cannot be read is kept aside before the defaults are written in its place.
    if (!path_.empty() && kite::path_exists(path_)) {
        std::string removed;
        const std::string kept = kite::keep_damaged_file(platform::native_path(path_), &removed);
        if (kept.empty()) {
            // Never written over: the table holds the defaults for this run only.
            path_.clear();
        }
        kite::tell_player("high scores damaged " + name,
                          "The high-score table could not be read, so it starts again from the usual scores." +
                              (kept.empty()
                                   ? std::string(" The damaged file could not be moved aside and is left "
                                                 "as it is.")
                                   : " The damaged file was kept as " + kept + "." + kite::room_made_words(removed)));
    }
    entries_.clear();
    load_defaults(name);
}

void HighScores::load_defaults(const std::string& name)
{
    // The default rows are the game's data: a table that does not parse is damage, told as such, never an
    // empty table in its place.
    kite::xml::PugiXmlNodeReader document;
    const std::string path = kite::default_scores_path();
    Kite::read_game_document(path, [&] { document.load(path); });
    const pugi::xml_node scores = document.node("root/scores/" + name);
    for (pugi::xml_node child = scores.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        const pugi::xml_attribute player = child.attribute("name");
        const pugi::xml_attribute days = child.attribute("days");
        const pugi::xml_attribute money = child.attribute("money");
        if (!player || !days || !money)
            continue;
        Entry row;
        row.name = player.value();
        row.days = decimal(days.value());
        row.money = decimal(money.value());
        add(row);
    }
}

std::int32_t HighScores::add(const Entry& entry)
{
    std::erase_if(entries_, [&entry](const Entry& row) { return row.flag && row.name == entry.name; });
    std::size_t position = 0;
    while (position < entries_.size() && !beats(entry, entries_[position]))
        ++position;
    entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(position), entry);
    const std::size_t limit = max_entries_ > 0 ? static_cast<std::size_t>(max_entries_) : 0;
    if (entries_.size() > limit)
        entries_.resize(limit);
    save();
    return position < limit ? static_cast<std::int32_t>(position) : -1;
}

void HighScores::save()
{
    if (path_.empty())
        return;
    std::error_code error;
    const bool written = kite::write_object_file(
        platform::native_path(path_),
        [this](io::OStream& stream) {
            stream.write_pod(static_cast<std::uint32_t>(entries_.size()));
            for (const Entry& row : entries_) {
                stream.write_pod(std::uint32_t{0});
                io::write_chars(stream, row.name);
                stream.write_pod(row.days);
                stream.write_pod(row.money);
                stream.write_pod(static_cast<std::uint8_t>(row.flag ? 1 : 0));
            }
        },
        &error);
    if (!written)
        kite::tell_save_failed(platform::native_path(path_), error);
}

void HighScores::commit(const std::string&) { save(); }

const HighScores::Entry& HighScores::at(std::int32_t index) const
{
    if (index < 0)
        throw std::out_of_range("HighScores::at");
    return entries_.at(static_cast<std::size_t>(index));
}

namespace testing {

void reset_high_scores() { registry().clear(); }

} // namespace testing

} // namespace oxlin::brackenfold
