#pragma once
// Test hooks of the program's entry. An observer is told the name of each start-up and shutdown step as it
// begins, and "first frame" when the first frame has been presented; a frame hook runs after each presented frame
// (counted from 1), from which a test drives the run: it closes the window once a screen is on top, throws from
// an update or switches the display mode. Both stay installed until replaced (an empty function removes one).
#include <functional>
#include <string>

namespace oxlin::brackenfold {
class App;
}

namespace oxlin::brackenfold::testing {

void set_step_observer(std::function<void(const std::string& step)> observer);
void set_frame_hook(std::function<void(App& app, int frame)> hook);

} // namespace oxlin::brackenfold::testing
