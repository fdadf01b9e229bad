#include "tests/game/playthrough/driver.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "appframework/app/app_base_testing.h"
#include "appframework/codecs/image_files.h"
#include "appframework/d3d/d3d_interface.h"
#include "appframework/image/graphics.h"
#include "appframework/image/graphics_testing.h"
#include "appframework/image/memory_image.h"
#include "appframework/widgets/widget.h"
#include "appframework/widgets/widget_manager.h"
#include "game/app/brackenfold_app.h"
#include "ox/g/d3d/device.h"
#include "oxlin/kite/gui/controls/control.h"
#include "oxlin/kite/gui/controls/control_impl.h"
#include "oxlin/kite/gui/controls/image_buttons.h"
#include "oxlin/kite/gui/controls/string_button.h"
#include "oxlin/kite/gui/screens/basic_screen.h"
#include "oxlin/kite/properties/kite_property_holder.h"
#include "oxlin/kite/properties/property_manager_selecter.h"
#include "platform/d3d/null/null_testing.h"
#include "platform/win32.h"
#include "platform/window/window_core_testing.h"
#include "tests/game/screens/support/render_target_readback.h"

namespace oxlin::brackenfold::playthrough {

// ---- the clock ------------------------------------------------------------------------------------------------

ScriptClock::ScriptClock() : main_(std::this_thread::get_id()), now_(1000000000ull) {}

std::uint64_t ScriptClock::now_ns() { return now_.load(); }

void ScriptClock::sleep(std::uint32_t ms)
{
    if (std::this_thread::get_id() == main_) {
        now_.fetch_add(static_cast<std::uint64_t>(ms) * 1000000u);
        return;
    }
    // Another thread waits in real time, briefly, so that a polling loop neither spins nor moves the game's time.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min<std::uint32_t>(ms, 2)));
}

void ScriptClock::stall(std::uint32_t ms) { now_.fetch_add(static_cast<std::uint64_t>(ms) * 1000000u); }

// ---- lookups --------------------------------------------------------------------------------------------------

namespace {

App* app() { return App::instance(); }

HWND main_window() { return app() != nullptr ? app()->mMainWindow : nullptr; }

void push(UINT message, WPARAM wparam, LPARAM lparam)
{
    platform::windows::Input input;
    input.kind = platform::windows::Input::Kind::message;
    input.hwnd = main_window();
    input.message = message;
    input.wparam = wparam;
    input.lparam = lparam;
    platform::windows::testing::push_input(input);
}

void push_leave()
{
    platform::windows::Input input;
    input.kind = platform::windows::Input::Kind::leave;
    input.hwnd = main_window();
    platform::windows::testing::push_input(input);
}

bool shown(const kite::Control& control)
{
    for (const kite::Control* c = &control; c != nullptr; c = c->parent())
        if (!c->is_visible())
            return false;
    return control.widget() == nullptr || control.widget()->mVisible;
}

// The shown, enabled controls that the test accepts, in drawing order.
void collect(Kite::WidgetContainer& container, const std::function<bool(const kite::Control&)>& test,
             std::vector<kite::Control*>& found)
{
    for (Kite::Widget* widget : container.mWidgets) {
        if (!widget->mVisible)
            continue;
        if (kite::Control* control = kite::Control::from_widget(widget);
            control != nullptr && shown(*control) && control->is_enabled() && test(*control))
            found.push_back(control);
        collect(*widget, test, found);
    }
}

// A control that a holder of the layout places, and that has no path of its own, is found where the layout
// puts it: the shown control of the top screen at the layout's position.
std::vector<kite::Control*> placed_by_layout(Kite::WidgetContainer& root, const std::string& path)
{
    kite::KitePropertyHolder holder(path, kite::lang_property_manager_id);
    const math::Point2<int> none(-100000, -100000);
    const math::Point2<int> at = holder.get_position("position", none);
    std::vector<kite::Control*> found;
    if (at.x == none.x && at.y == none.y)
        return found;
    collect(root, [at](const kite::Control& c) {
        const auto p = c.absolute_position();
        return c.name().empty() && c.is_on_top_screen() && p.x == at.x && p.y == at.y &&
               c.dimensions().width > 0 && c.dimensions().height > 0;
    }, found);
    return found;
}

// FNV-1a, one value at a time.
struct Hash {
    std::uint64_t value = 1469598103934665603ull;
    void bytes(const void* data, std::size_t size)
    {
        const auto* p = static_cast<const std::uint8_t*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            value ^= p[i];
            value *= 1099511628211ull;
        }
    }
    void text(const std::string& s) { bytes(s.data(), s.size() + 1); }
    void number(std::uint64_t v) { bytes(&v, sizeof v); }
};

std::uint64_t text_hash(const std::string& text)
{
    Hash h;
    h.text(text);
    return h.value;
}

// Which setting a call makes: a render state, a stage's sampler or texture state, a stage's texture, a transform,
// a stream, a render target by its index; the others (viewport, scissor, shader, ...) are one setting each.
std::string state_key(const platform::d3d::testing::Call& call)
{
    int indices = 0;
    if (call.method == "SetSamplerState" || call.method == "SetTextureStageState")
        indices = 2;
    else if (call.method == "SetRenderState" || call.method == "SetTexture" || call.method == "SetTransform" ||
             call.method == "SetStreamSource" || call.method == "SetRenderTarget" || call.method == "SetLight" ||
             call.method == "LightEnable" || call.method == "SetClipPlane")
        indices = 1;
    std::size_t end = call.text.find('(');
    for (int i = 0; i < indices && end != std::string::npos; ++i)
        end = call.text.find(',', end + 1);
    return end == std::string::npos ? call.method : call.text.substr(0, end);
}

// The calls that say what a frame draws; making, filling, reading and dropping objects say nothing of it.
bool draws_something(const std::string& method)
{
    static const char* const left_out[] = {"Create", "Get", "Check", "Enum", "Texture::", "Surface::",
                                           "VertexBuffer::", "UpdateTexture", "UpdateSurface", "TestCooperativeLevel"};
    for (const char* prefix : left_out)
        if (method.rfind(prefix, 0) == 0)
            return false;
    return true;
}

} // namespace

namespace {
// The top screen is shown whole: no show effect of its own runs.
bool top_settled()
{
    if (app() == nullptr || app()->screen_system() == nullptr)
        return false;
    const auto top = app()->screen_system()->top();
    const auto* basic = dynamic_cast<const kite::BasicScreen*>(top.get());
    return basic != nullptr && basic->running_show_effect() == nullptr;
}
} // namespace

std::string Driver::top_screen()
{
    if (app() == nullptr || app()->screen_system() == nullptr)
        return {};
    const auto top = app()->screen_system()->top();
    if (const auto* basic = dynamic_cast<const kite::BasicScreen*>(top.get()))
        return basic->screen_skin_path().empty() ? std::string("(screen without a skin path)")
                                                 : basic->screen_skin_path();
    return top ? std::string("(unnamed screen)") : std::string();
}

std::optional<std::pair<int, int>> Driver::control_centre(const std::string& skin_path)
{
    if (app() == nullptr || app()->mWidgetManager == nullptr)
        return std::nullopt;
    std::vector<kite::Control*> found;
    collect(*app()->mWidgetManager, [&skin_path](const kite::Control& c) { return c.name() == skin_path; }, found);
    if (found.empty())
        found = placed_by_layout(*app()->mWidgetManager, skin_path);
    if (found.empty())
        return std::nullopt;
    auto on_top = std::find_if(found.begin(), found.end(), [](kite::Control* c) { return c->is_on_top_screen(); });
    const kite::Control* control = on_top != found.end() ? *on_top : found.front();
    // A control still coming in (or going) takes no clicks yet.
    if (control->has_running_effect() || (control->is_on_top_screen() && !top_settled()))
        return std::nullopt;
    const auto at = control->absolute_position();
    const auto size = control->dimensions();
    return std::make_pair(at.x + size.width / 2, at.y + size.height / 2);
}

std::optional<std::pair<int, int>> Driver::label_centre(const std::wstring& label)
{
    if (app() == nullptr || app()->mWidgetManager == nullptr || !top_settled())
        return std::nullopt;
    std::vector<kite::Control*> found;
    collect(*app()->mWidgetManager, [&label](const kite::Control& c) {
        if (!c.is_on_top_screen() || c.has_running_effect())
            return false;
        if (const auto* push = dynamic_cast<const kite::StringPushButton*>(&c))
            return push->label() == label;
        if (const auto* button = dynamic_cast<const kite::StringButton*>(&c))
            return button->text() == label;
        return false;
    }, found);
    if (found.empty())
        return std::nullopt;
    const auto at = found.front()->absolute_position();
    const auto size = found.front()->dimensions();
    return std::make_pair(at.x + size.width / 2, at.y + size.height / 2);
}

kite::Control* Driver::find_control(const std::function<bool(const kite::Control&)>& test)
{
    if (app() == nullptr || app()->mWidgetManager == nullptr)
        return nullptr;
    std::vector<kite::Control*> found;
    collect(*app()->mWidgetManager, test, found);
    return found.empty() ? nullptr : found.front();
}

// ---- the script ----------------------------------------------------------------------------------------------

Driver::Driver(Mode mode, std::filesystem::path shot_dir) : mode_(mode), shot_dir_(std::move(shot_dir)) {}

Driver::~Driver() { remove(); }

void Driver::add(std::string name, std::function<bool(Driver&)> run, int bound)
{
    steps_.push_back(Step{std::move(name), std::move(run), bound, -1});
}

Driver& Driver::wait_screen(const std::string& skin_path, int bound)
{
    add("wait for the screen " + skin_path,
        [skin_path](Driver&) { return top_screen() == skin_path && top_settled(); }, bound);
    return *this;
}

Driver& Driver::wait_shown(const std::string& skin_path, int bound)
{
    add("wait for the screen " + skin_path + " to show", [skin_path](Driver&) {
        if (app() == nullptr || app()->screen_system() == nullptr)
            return false;
        for (const auto& screen : app()->screen_system()->screens())
            if (const auto* basic = dynamic_cast<const kite::BasicScreen*>(screen.get());
                basic != nullptr && basic->screen_skin_path() == skin_path && basic->is_visible())
                return true;
        return false;
    }, bound);
    return *this;
}

Driver& Driver::wait_control(const std::string& skin_path, int bound)
{
    add("wait for the control " + skin_path, [skin_path](Driver&) { return control_centre(skin_path).has_value(); },
        bound);
    return *this;
}

Driver& Driver::click(const std::string& skin_path, int bound)
{
    return click_target(skin_path, [skin_path] { return control_centre(skin_path); }, bound);
}

namespace {

// A click as a hand makes it, over three looks: the pointer comes over the point, the button goes down, then up.
// Answers true at the last.
bool click_phase(int& phase, const std::pair<int, int>& point, bool right)
{
    const LPARAM at = MAKELPARAM(point.first, point.second);
    switch (phase) {
    case 0:
        if (std::getenv("OX_PLAYTHROUGH_VERBOSE") != nullptr)
            std::cerr << "playthrough: " << (right ? "right " : "") << "click at " << point.first << ", "
                      << point.second << std::endl;
        push(WM_MOUSEMOVE, 0, at);
        phase = 1;
        return false;
    case 1:
        push(right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, right ? MK_RBUTTON : MK_LBUTTON, at);
        phase = 2;
        return false;
    default:
        push(right ? WM_RBUTTONUP : WM_LBUTTONUP, 0, at);
        phase = 0;
        return true;
    }
}

} // namespace

Driver& Driver::click_target(const std::string& name, Target target, int bound)
{
    auto point = std::make_shared<std::pair<int, int>>();
    auto phase = std::make_shared<int>(0);
    add("click " + name,
        [target, point, phase](Driver&) {
            if (*phase == 0) {
                const auto at = target();
                if (!at)
                    return false;
                *point = *at;
            }
            return click_phase(*phase, *point, false);
        },
        bound);
    return *this;
}

Driver& Driver::right_click_target(const std::string& name, Target target, int bound)
{
    auto point = std::make_shared<std::pair<int, int>>();
    auto phase = std::make_shared<int>(0);
    add("right click " + name,
        [target, point, phase](Driver&) {
            if (*phase == 0) {
                const auto at = target();
                if (!at)
                    return false;
                *point = *at;
            }
            return click_phase(*phase, *point, true);
        },
        bound);
    return *this;
}

Driver& Driver::drag_target(const std::string& name, Target from, Target to, int bound)
{
    struct State {
        int phase = 0;
        std::pair<int, int> start;
        std::pair<int, int> end;
    };
    auto state = std::make_shared<State>();
    add("drag " + name,
        [from, to, state](Driver&) {
            switch (state->phase) {
            case 0: {
                const auto start = from();
                const auto end = to();
                if (!start || !end)
                    return false;
                state->start = *start;
                state->end = *end;
                if (std::getenv("OX_PLAYTHROUGH_VERBOSE") != nullptr)
                    std::cerr << "playthrough: drag from " << start->first << ", " << start->second << " to "
                              << end->first << ", " << end->second << std::endl;
                push(WM_MOUSEMOVE, 0, MAKELPARAM(start->first, start->second));
                break;
            }
            case 1:
                push(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(state->start.first, state->start.second));
                break;
            case 2:
                push(WM_MOUSEMOVE, MK_LBUTTON,
                     MAKELPARAM((state->start.first + state->end.first) / 2,
                                (state->start.second + state->end.second) / 2));
                break;
            case 3:
                push(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(state->end.first, state->end.second));
                break;
            default:
                push(WM_LBUTTONUP, 0, MAKELPARAM(state->end.first, state->end.second));
                state->phase = 0;
                return true;
            }
            ++state->phase;
            return false;
        },
        bound);
    return *this;
}

Driver& Driver::play_until(const std::string& name, Chooser chooser, std::function<bool()> done, int bound)
{
    struct State {
        int phase = 0;
        Move move;
        int rest_until = -1;
    };
    auto state = std::make_shared<State>();
    add(name,
        [chooser, done, state](Driver&) {
            const int now = app()->UpdateCount();
            if (state->phase == 0) {
                if (now < state->rest_until)
                    return false;
                if (done())
                    return true;
                const std::optional<Move> move = chooser();
                if (!move)
                    return false;
                state->move = *move;
                if (std::getenv("OX_PLAYTHROUGH_VERBOSE") != nullptr)
                    std::cerr << "playthrough: update " << now << ": " << move->what << std::endl;
            }
            if (click_phase(state->phase, {state->move.x, state->move.y}, state->move.right))
                state->rest_until = now + 4;
            return false;
        },
        bound);
    return *this;
}

Driver& Driver::type(const std::wstring& text)
{
    add("type text", [text](Driver&) {
        for (const wchar_t c : text)
            push(WM_CHAR, static_cast<WPARAM>(c), 1);
        return true;
    }, 1);
    return *this;
}

Driver& Driver::key(int vk)
{
    add("key " + std::to_string(vk), [vk](Driver&) {
        push(WM_KEYDOWN, static_cast<WPARAM>(vk), 1);
        push(WM_KEYUP, static_cast<WPARAM>(vk), 0xC0000001);
        return true;
    }, 1);
    return *this;
}

Driver& Driver::wait_updates(int n)
{
    auto until = std::make_shared<int>(-1);
    add("let " + std::to_string(n) + " updates pass", [n, until](Driver&) {
        const int now = app()->UpdateCount();
        if (*until < 0)
            *until = now + n;
        return now >= *until;
    }, n + 10);
    return *this;
}

Driver& Driver::wait_until(const std::string& name, std::function<bool()> condition, int bound)
{
    add(name, [condition](Driver&) { return condition(); }, bound);
    return *this;
}

Driver& Driver::shot(const std::string& name)
{
    auto phase = std::make_shared<int>(0);
    add("shot " + name, [name, phase](Driver& driver) {
        if (*phase == 0) {
            push_leave();
            *phase = 1;
            return false;
        }
        if (*phase == 1) {
            // The leave is handled at the next update; the frame after it shows no hover.
            *phase = 2;
            return false;
        }
        const int update = app()->UpdateCount();
        char prefix[8];
        std::snprintf(prefix, sizeof prefix, "%02zu-", driver.shots_.size() + 1);
        driver.write_shot(prefix + name + ".png");
        driver.shots_.push_back(Shot{name, update});
        *phase = 0;
        return true;
    }, 10);
    return *this;
}

Driver& Driver::close()
{
    add("close the program", [](Driver&) {
        PostMessageW(main_window(), WM_CLOSE, 0, 0);
        return true;
    }, 1);
    return *this;
}

void Driver::expect_shots(std::vector<Shot> shots) { expected_shots_ = std::move(shots); }

void Driver::stall_at(int update, std::uint32_t ms)
{
    stall_update_ = update;
    stall_ms_ = ms;
}

// ---- the run -------------------------------------------------------------------------------------------------

void Driver::install()
{
    if (installed_)
        return;
    installed_ = true;
    platform::set_clock(&clock_);
    platform::d3d::testing::clear_calls();
    Kite::testing::set_draw_screen_hook([this](Kite::WidgetManager& manager) { return on_frame(manager); });
}

void Driver::remove()
{
    if (!installed_)
        return;
    installed_ = false;
    Kite::testing::set_draw_screen_hook(nullptr);
    platform::set_clock(nullptr);
}

void Driver::finish() { take_log(); }

bool Driver::on_frame(Kite::WidgetManager& manager)
{
    // The log up to here holds the frames presented since the last look.
    take_log();
    const int update = app()->UpdateCount();
    last_update_ = update;
    // While the demo is suspended (the logos, the loading screens) the frames show work whose length differs
    // between runs, such as a progress bar; they are not part of what a replay must repeat.
    last_counted_ = !app()->mDemoSuspended;
    if (!last_counted_ && std::getenv("OX_PLAYTHROUGH_VERBOSE") != nullptr)
        std::cerr << "playthrough: frame at update " << update << " while the demo is suspended" << std::endl;
    if (frame_observer_)
        frame_observer_(update);
    // Update counts start again where the recording left off when a suspension ends: the script, the shots and
    // the stall go by the counted updates only.
    if (stall_update_ >= 0 && update >= stall_update_ && last_counted_) {
        stall_update_ = -1;
        clock_.stall(stall_ms_);
    }
    static const char* look_at = std::getenv("OX_PLAYTHROUGH_LOOK_AT_UPDATE");
    if (look_at != nullptr && std::atoi(look_at) == update && last_counted_)
        write_shot("look-" + std::to_string(update) + ".png");
    const std::size_t shots_before = shots_.size();
    if (last_counted_) {
        if (mode_ == Mode::record)
            run_script(update);
        else
            take_due_shots(update);
    }
    if (!closing_ && update > update_limit_)
        fail("the run passed its bound of " + std::to_string(update_limit_) + " updates");
    bool drawn = false;
    if (!compare_device_ || shots_.size() == shots_before) {
        drawn = manager.DrawScreen();
    } else {
        // The whole frame into the back buffer, read before the frame is presented.
        manager.MarkAllDirty();
        drawn = manager.DrawScreen();
        compare_device_frame(shots_.back().name);
    }
    take_log();
    cursor_part_ = true;
    return drawn;
}

void Driver::compare_device_frame(const std::string& name)
{
    Kite::D3DInterface* d3d = app()->mD3DInterface;
    IDirect3DDevice9* device = d3d != nullptr && d3d->GetDevice() != nullptr ? d3d->GetDevice()->get_direct3d_device()
                                                                            : nullptr;
    int width = 0;
    int height = 0;
    const std::vector<std::uint32_t> frame = brackenfold::testing::read_back_render_target(device, width, height);
    if (width != 800 || height != 600 || last_shot_.size() != frame.size()) {
        device_differences_.push_back(name + ": the back buffer could not be read as 800 x 600");
        return;
    }
    // Within the blenders' rounding and the 16-bit textures the device may choose for opaque pictures (steps of
    // 8); the software shot has no alpha to compare.
    constexpr int channel_tolerance = 8;
    constexpr double pixel_share = 0.005;
    std::vector<std::uint32_t> difference(frame.size(), 0xFF000000u);
    std::size_t off = 0;
    std::size_t left_out = 0;
    for (std::size_t i = 0; i < frame.size(); ++i) {
        if (i < last_shot_resampled_.size() && last_shot_resampled_[i]) {
            ++left_out;
            difference[i] = 0xFF000080u;
            continue;
        }
        for (int shift = 0; shift < 24; shift += 8) {
            const int a = static_cast<int>((frame[i] >> shift) & 0xFF);
            const int b = static_cast<int>((last_shot_[i] >> shift) & 0xFF);
            if (std::abs(a - b) > channel_tolerance) {
                ++off;
                difference[i] = 0xFFFF0000u;
                break;
            }
        }
    }
    if (std::getenv("OX_PLAYTHROUGH_VERBOSE") != nullptr)
        std::cerr << "playthrough: the device's frame of " << name << " has " << off << " pixels off, "
                  << left_out << " resampled ones left out" << std::endl;
    const bool verbose = std::getenv("OX_PLAYTHROUGH_VERBOSE") != nullptr;
    const bool same = static_cast<double>(off) <= pixel_share * static_cast<double>(frame.size());
    if (same && !verbose)
        return;
    if (!same)
        device_differences_.push_back(name + ": " + std::to_string(off) + " pixels differ from the software shot");
    auto write = [this](const std::string& file, const std::vector<std::uint32_t>& pixels) {
        ImageLib::Image png;
        png.width = 800;
        png.height = 600;
        png.pixels = new std::uint32_t[pixels.size()];
        for (std::size_t i = 0; i < pixels.size(); ++i)
            png.pixels[i] = pixels[i] | 0xFF000000u;
        ImageLib::WritePNGImage((shot_dir_ / file).string(), png);
    };
    write(name + "-device.png", frame);
    write(name + "-difference.png", difference);
}

std::string Driver::stable_ids(const std::string& text)
{
    // An object's number counts every object made before it, the loader threads' too: a call names the object
    // by the order in which the counted frames first used it instead.
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '#' || i + 1 >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i + 1]))) {
            out += text[i];
            continue;
        }
        std::size_t end = i + 1;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
            ++end;
        const unsigned long id = std::stoul(text.substr(i + 1, end - i - 1));
        const auto [it, fresh] = first_use_.emplace(id, first_use_.size());
        out += "@" + std::to_string(it->second);
        i = end - 1;
    }
    return out;
}

void Driver::take_log()
{
    static const char* dump_at = std::getenv("OX_PLAYTHROUGH_DUMP_UPDATE");
    std::ofstream dump;
    if (dump_at != nullptr && std::atoi(dump_at) == last_update_)
        dump.open(shot_dir_.parent_path() / ("frame-" + shot_dir_.filename().string() + ".txt"), std::ios::app);
    for (const platform::d3d::testing::Call& call : platform::d3d::testing::calls()) {
        if (dump.is_open())
            dump << (cursor_part_ ? "(cursor) " : "") << call.text << " " << call.texture_hash << " "
                 << call.vertices.size() << std::endl;
        if (call.method == "Present") {
            if (frame_open_ && last_counted_)
                frames_.push_back(Frame{last_update_, hash_});
            frame_open_ = false;
            cursor_part_ = false;
            hash_ = 0;
            continue;
        }
        if (!draws_something(call.method))
            continue;
        // The cursor's part, drawn as the cursor thread has it, is left out, and so are the frames not counted.
        if (!last_counted_ || cursor_part_)
            continue;
        // A setting is kept as the device keeps it: a frame counts what its draws use, not which settings it
        // made, as a texture made for a text sets itself at the first frame that draws it.
        if (call.method.rfind("Set", 0) == 0) {
            // The texture of a stage by what it holds, not by which object it is.
            const std::uint64_t value = call.method == "SetTexture" ? call.texture_hash : text_hash(stable_ids(call.text));
            auto [it, fresh] = state_.try_emplace(state_key(call), value);
            if (fresh || it->second != value) {
                it->second = value;
                state_hash_valid_ = false;
            }
            continue;
        }
        if (!state_hash_valid_) {
            Hash state;
            for (const auto& [key, value] : state_) {
                state.text(key);
                state.number(value);
            }
            state_hash_ = state.value;
            state_hash_valid_ = true;
        }
        Hash h;
        h.number(hash_);
        h.text(stable_ids(call.text));
        h.bytes(call.vertices.data(), call.vertices.size());
        h.number(state_hash_);
        hash_ = h.value;
        frame_open_ = true;
    }
    platform::d3d::testing::clear_calls();
}

void Driver::run_script(int update)
{
    if (closing_)
        return;
    while (next_ < steps_.size()) {
        Step& step = steps_[next_];
        if (step.started < 0)
            step.started = update;
        if (!step.run(*this)) {
            if (update - step.started > step.bound)
                fail("step " + std::to_string(next_ + 1) + " (" + step.name + ") timed out after " +
                     std::to_string(step.bound) + " updates");
            return;
        }
        if (std::getenv("OX_PLAYTHROUGH_VERBOSE") != nullptr)
            std::cerr << "playthrough: update " << update << ": step " << next_ + 1 << " done (" << step.name
                      << "), top screen " << top_screen() << std::endl;
        ++next_;
        // A step that acted lets its input reach the game before the next one looks.
        return;
    }
}

void Driver::take_due_shots(int update)
{
    while (shots_.size() < expected_shots_.size() && expected_shots_[shots_.size()].update <= update) {
        const Shot& due = expected_shots_[shots_.size()];
        char prefix[8];
        std::snprintf(prefix, sizeof prefix, "%02zu-", shots_.size() + 1);
        write_shot(prefix + due.name + ".png");
        shots_.push_back(Shot{due.name, update});
    }
}

void Driver::fail(const std::string& why)
{
    if (!failure_.empty())
        return;
    failure_ = why + "; top screen: " + (top_screen().empty() ? std::string("none") : top_screen());
    std::cerr << "playthrough: " << failure_ << std::endl;
    write_shot("failure.png");
    closing_ = true;
    PostMessageW(main_window(), WM_CLOSE, 0, 0);
}

void Driver::write_shot(const std::string& file)
{
    if (app() == nullptr || app()->mWidgetManager == nullptr)
        return;
    Kite::MemoryImage image;
    image.Create(800, 600);
    image.Clear();
    // The software path names where it resampled a picture (stretched, scaled, rotated): the device filters and
    // places those pixels its own way, so the comparison with its frame leaves them out.
    std::vector<Kite::Rect> resampled;
    Kite::testing::set_resampled_draw_list(&resampled);
    {
        Kite::Graphics g(&image);
        app()->mWidgetManager->DrawWidgetsTo(&g);
    }
    Kite::testing::set_resampled_draw_list(nullptr);
    last_shot_resampled_.assign(static_cast<std::size_t>(image.GetWidth()) * static_cast<std::size_t>(image.GetHeight()),
                                false);
    for (const Kite::Rect& r : resampled) {
        // One pixel more on each side: a filtered edge reaches its neighbours.
        const int x0 = std::max(0, r.x - 1);
        const int y0 = std::max(0, r.y - 1);
        const int x1 = std::min(image.GetWidth(), r.x + r.width + 1);
        const int y1 = std::min(image.GetHeight(), r.y + r.height + 1);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                last_shot_resampled_[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.GetWidth()) +
                                     static_cast<std::size_t>(x)] = true;
    }
    std::filesystem::create_directories(shot_dir_);
    ImageLib::Image png;
    png.width = image.GetWidth();
    png.height = image.GetHeight();
    const std::size_t count = static_cast<std::size_t>(png.width) * static_cast<std::size_t>(png.height);
    png.pixels = new std::uint32_t[count];
    std::copy(image.GetBits(), image.GetBits() + count, png.pixels);
    last_shot_.assign(image.GetBits(), image.GetBits() + count);
    if (!ImageLib::WritePNGImage((shot_dir_ / file).string(), png))
        std::cerr << "playthrough: could not write " << (shot_dir_ / file) << std::endl;
}

// ---- files of a run ---------------------------------------------------------------------------------------------

void write_frames(const std::filesystem::path& file, const std::vector<Frame>& frames)
{
    std::ofstream out(file);
    for (const Frame& f : frames)
        out << f.update << ' ' << std::hex << f.hash << std::dec << '\n';
}

std::vector<Frame> read_frames(const std::filesystem::path& file)
{
    std::vector<Frame> frames;
    std::ifstream in(file);
    Frame f;
    while (in >> f.update >> std::hex >> f.hash >> std::dec)
        frames.push_back(f);
    return frames;
}

void write_shots(const std::filesystem::path& file, const std::vector<Shot>& shots)
{
    std::ofstream out(file);
    for (const Shot& s : shots)
        out << s.update << ' ' << s.name << '\n';
}

std::vector<Shot> read_shots(const std::filesystem::path& file)
{
    std::vector<Shot> shots;
    std::ifstream in(file);
    Shot s;
    while (in >> s.update >> s.name)
        shots.push_back(s);
    return shots;
}

} // namespace oxlin::brackenfold::playthrough
