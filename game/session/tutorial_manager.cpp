/*
 * Hands out queued hints one screen at a time and streams the queues and anchors. show_next takes
 * hints from the front of a location's queue and passes them to show, which checks the user's
 * flags, looks up the anchor and has the registered maker build the screen. current_ joins the
 * two: show fills it and refuses while it is set, and show_next lets it go once the screen has
 * left its stack.
 */
#include "game/session/tutorial_manager.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "game/session/game_session.h"
#include "game/session/users.h"
#include "oxlin/io/stream.h"
#include "oxlin_kite/gui/screens/basic_screen.h"
#include "oxlin_kite/gui/screens/screen_stack.h"
#include "oxlin/utils/plain_names.h"

namespace oxlin::brackenfold {

namespace {

// A rejected name fails the stream but stays in the string, so callers must check the stream
// before they use it.
void read_plain_name(io::IStream& stream, std::string& name)
{
    io::read_string(stream, name);
    if (stream.good() && !is_plain_name(name))
        stream.add_state(io::state_failed);
}

} // namespace

// The function's own static is built on first use, so a maker can be registered during static
// initialisation whatever the order of the translation units.
TutorialManager::ScreenMaker& TutorialManager::screen_maker()
{
    static ScreenMaker maker;
    return maker;
}

TutorialManager::TutorialManager() = default;
TutorialManager::~TutorialManager() = default;

// Only waiting hints count as duplicates. One that was already shown can be queued again, and the
// user's flag then stops it in show.
bool TutorialManager::enqueue(const std::string& location, const std::string& hint)
{
    auto& hints = queue_[location];
    if (std::find(hints.begin(), hints.end(), hint) != hints.end())
        return false;
    hints.push_back(hint);
    return true;
}

void TutorialManager::set_anchor(const std::string& location, const std::string& hint, const math::Point2<int>& point)
{
    anchors_[location][hint] = point;
}

// The point is left untouched when the answer is false.
bool TutorialManager::anchor(const std::string& location, const std::string& hint, math::Point2<int>& point) const
{
    const auto at = anchors_.find(location);
    if (at == anchors_.end())
        return false;
    const auto it = at->second.find(hint);
    if (it == at->second.end())
        return false;
    point = it->second;
    return true;
}

bool TutorialManager::show(const TutorialTarget& target, const std::string& location, const std::string& hint)
{
    const ScreenMaker& make = screen_maker();
    if (!target.user || target.user->has_flag(hint) || current_ || !make)
        return false;
    // Flagged before the maker runs, so the hint already counts as seen while its screen is being
    // made.
    target.user->add_flag(hint);
    std::optional<math::Point2<int>> at;
    math::Point2<int> point;
    // An empty location skips the lookup, and the maker gets no anchor.
    if (!location.empty() && anchor(location, hint, point))
        at = point;
    current_ = make(target.session, hint, at);
    if (target.screens && current_)
        target.screens->push_overlay(current_);
    return true;
}

bool TutorialManager::show_next(const TutorialTarget& target, const std::string& location)
{
    // The screen is forgotten only once it has left its stack: while it is open (also while covered), asking
    // again would push the next hint over it.
    if (current_) {
        if (current_->has_screen_system())
            return false;
        current_.reset();
    }
    const auto entry = queue_.find(location);
    if (entry == queue_.end())
        return false;
    std::vector<std::string>& hints = entry->second;
    bool shown = false;
    while (!hints.empty() && !shown) {
        // Copied, since the erase below destroys the string in the queue. With a, b and c queued
        // and a already seen, a is dropped, b is shown and c waits for a later call.
        const std::string hint = hints.front();
        hints.erase(hints.begin());
        shown = show(target, location, hint);
    }
    // An emptied location loses its key, so it is not saved as an empty list.
    if (hints.empty())
        queue_.erase(entry);
    return shown;
}

// An unknown key gets a shared empty vector, so the reference is valid either way. A reference to
// a real queue lasts only until that location's entry is erased, as show_next does when it empties
// it.
const std::vector<std::string>& TutorialManager::queue(const std::string& location) const
{
    static const std::vector<std::string> none;
    const auto it = queue_.find(location);
    return it == queue_.end() ? none : it->second;
}

// load reads the fields in exactly this order, so the two must change together. Coordinates are
// written as 32-bit values whatever the size of int.
void TutorialManager::save(io::OStream& stream) const
{
    stream.write_pod(std::uint32_t{0});
    stream.write_pod(static_cast<std::uint32_t>(queue_.size()));
    for (const auto& [location, hints] : queue_) {
        if (!stream.good())
            return;
        io::write_chars(stream, location);
        io::write_string_vector(stream, hints);
    }
    stream.write_pod(static_cast<std::uint32_t>(anchors_.size()));
    for (const auto& [location, points] : anchors_) {
        if (!stream.good())
            return;
        io::write_chars(stream, location);
        stream.write_pod(static_cast<std::uint32_t>(points.size()));
        for (const auto& [hint, point] : points) {
            io::write_chars(stream, hint);
            stream.write_pod(static_cast<std::int32_t>(point.x));
            stream.write_pod(static_cast<std::int32_t>(point.y));
        }
    }
}

// The version is read to move past it and does not alter the layout. On a failure the locations
// completed before it stay in the maps, so the caller has to look at the stream's state.
void TutorialManager::load(io::IStream& stream)
{
    std::uint32_t version = 0;
    stream.read_pod(version);
    queue_.clear();
    anchors_.clear();
    std::uint32_t count = 0;
    if (!io::read_count(stream, count))
        return;
    for (std::uint32_t i = 0; i < count && stream.good(); ++i) {
        std::string location;
        read_plain_name(stream, location);
        std::uint32_t n = 0;
        if (!stream.good() || !io::read_count(stream, n))
            return;
        std::vector<std::string> hints;
        for (std::uint32_t j = 0; j < n && stream.good(); ++j) {
            std::string hint;
            read_plain_name(stream, hint);
            // Repeated hints collapse to the first, which keeps the rule of enqueue: a, b, a loads
            // as a, b.
            if (stream.good() && std::find(hints.begin(), hints.end(), hint) == hints.end())
                hints.push_back(hint);
        }
        // Stored only when the whole list was read, so a list cut short never enters the queue. A
        // location that appears twice keeps its last list.
        if (stream.good())
            queue_[location] = std::move(hints);
    }
    if (!stream.good() || !io::read_count(stream, count))
        return;
    for (std::uint32_t i = 0; i < count && stream.good(); ++i) {
        std::string location;
        read_plain_name(stream, location);
        std::uint32_t n = 0;
        if (!stream.good() || !io::read_count(stream, n))
            return;
        std::map<std::string, math::Point2<int>> points;
        for (std::uint32_t j = 0; j < n && stream.good(); ++j) {
            std::string hint;
            read_plain_name(stream, hint);
            std::int32_t x = 0;
            std::int32_t y = 0;
            stream.read_pod(x);
            stream.read_pod(y);
            // The reads above may have failed and left zeros, so the point is stored only from a
            // good stream.
            if (stream.good())
                points[hint] = math::Point2<int>(x, y);
        }
        if (stream.good())
            anchors_[location] = std::move(points);
    }
}

namespace {

// Needs a session that is not null; both callers test it first and rely on && to stop there.
TutorialTarget target_of(GameSession* session)
{
    return TutorialTarget{session, session->user(), session->screen_system()};
}

} // namespace

bool TutorialManager::show(GameSession* session, const std::string& location, const std::string& hint)
{
    return session != nullptr && show(target_of(session), location, hint);
}

bool TutorialManager::show_next(GameSession* session, const std::string& location)
{
    return session != nullptr && show_next(target_of(session), location);
}

} // namespace oxlin::brackenfold
