#include "game/screens/front/bug_loading_screen.h"
#include "game/screens/front/bug_loading_screen_testing.h"

namespace oxlin::brackenfold {

namespace {

struct BugLoading {
    bool active = false;
    std::set<std::string> kinds;
    int shows = 0;
};

BugLoading& state()
{
    static BugLoading loading;
    return loading;
}

} // namespace

void show_bug_loading_screen(GameSession* session, const std::set<std::string>& kinds)
{
    (void)session;
    state().kinds = kinds;
    ++state().shows;
}

bool is_bug_loading_active() { return state().active; }

namespace testing {

void set_bug_loading_active(bool active) { state().active = active; }
const std::set<std::string>& bug_loading_kinds() { return state().kinds; }
int bug_loading_shows() { return state().shows; }

} // namespace testing

} // namespace oxlin::brackenfold
