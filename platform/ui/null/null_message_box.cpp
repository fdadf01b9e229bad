// Message boxes without a desktop: the box goes to stderr and its default button answers, so that nothing waits
// for a player who cannot see it.
#include <cstdio>

#include "platform/ui/backend.h"
#include "platform/ui/message_box.h"

namespace platform::ui {

namespace {

class NullBackend final : public Backend {
public:
    int show(HWND, const std::string& text, const std::string& caption, UINT type) override
    {
        std::fprintf(stderr, "[message box] %s: %s\n", caption.c_str(), text.c_str());
        std::fflush(stderr);
        return platform::default_message_box_answer(type);
    }
};

} // namespace

Backend& null_backend()
{
    // Never destroyed: a box may come from a static destructor after main.
    static NullBackend* backend = new NullBackend;
    return *backend;
}

} // namespace platform::ui
