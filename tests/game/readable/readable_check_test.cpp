// The readable-screens check itself: WCAG's figures, a screen of ours that passes, and a damaged copy of that
// screen or of our data for each rule, which the check must name. The check over every screen the recorded
// playthroughs reach runs in their recordings (game.readable.session<n>).
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/screens/common/tutorial_screen.h"
#include "oxlin_kite/gui/controls/control_impl.h"
#include "oxlin_kite/gui/controls/image_buttons.h"
#include "oxlin_kite/gui/controls/statics.h"
#include "oxlin_kite/gui/controls/string_button.h"
#include "oxlin_kite/gui/controls/text_tooltip.h"
#include "oxlin_kite/gui/skins/skin.h"
#include "tests/game/readable/support/known_findings.h"
#include "tests/game/readable/support/readable_check.h"
#include "tests/game/screens/support/our_data_harness.h"

namespace {

using namespace oxlin::brackenfold;
namespace readable = oxlin::brackenfold::readable;
using oxlin::brackenfold::testing::flat_image;

TEST(ReadableFigures, ContrastFollowsWcag)
{
    struct Case {
        std::uint32_t a, b;
        double ratio;
    };
    for (const Case& c :
         {Case{0xFFFFFF, 0x000000, 21.0}, Case{0x767676, 0xFFFFFF, 4.54}, Case{0x777777, 0xFFFFFF, 4.48},
          Case{0xFFFFFF, 0xEFE2BF, 1.29}, Case{0x808080, 0x808080, 1.0}}) {
        EXPECT_NEAR(readable::contrast_ratio(readable::luminance(c.a), readable::luminance(c.b)), c.ratio, 0.01)
            << std::hex << c.a << " on " << c.b;
    }
}

// The ratchet keys a finding by run, rule, screen and path: new figures of a known fault still match it, a fault
// of another run or another control does not, and a listed fault that is gone is named so that its line goes.
TEST(ReadableKnownFindings, OnlyShrinks)
{
    const std::string list = "# faults still to mend\n"
                             "session1: contrast: screens/shop root/buy_well\n"
                             "  session1: fit: screens/shop root/buy_well  \n"
                             "session1: button: screens/shop root/buy_box\n"
                             "session2: overlap: screens/town root/name\n";
    const std::vector<std::string> known = readable::known_keys(list, "session1");
    ASSERT_EQ(known.size(), 3u);
    const std::vector<readable::Finding> found = readable::parse_findings(
        readable::finding_line({"contrast: screens/shop root/buy_well", "a: contrast: 1.3:1"}) + "\n" +
        readable::finding_line({"contrast: screens/shop root/buy_well", "b: contrast: 1.4:1"}) + "\n" +
        readable::finding_line({"fit: screens/shop root/buy_well", "a: fit: 3 px out"}) + "\n" +
        readable::finding_line({"overlap: screens/town root/name", "c: overlap"}) + "\n");
    const readable::Ratchet ratchet = readable::hold_to_known(found, known);
    EXPECT_EQ(ratchet.known_remaining, 2);
    ASSERT_EQ(ratchet.unknown.size(), 1u);
    EXPECT_EQ(ratchet.unknown[0].description, "c: overlap");
    EXPECT_EQ(ratchet.gone, std::vector<std::string>{"button: screens/shop root/buy_box"});
    EXPECT_TRUE(readable::hold_to_known({}, {}).unknown.empty());
}

// A dialog drawn without texts its document gives it: each text left out is named, by its own key; a text that is
// only a placeholder asks nothing of the dialog.
TEST(ReadableDocuments, ADialogThatLeavesOutItsTextsIsNamed)
{
    readable::Look look;
    look.name = "made";
    look.width = 8;
    look.height = 8;
    look.frame.assign(64, 0xFF000000);
    look.backdrop = look.frame;
    readable::ScreenInfo dialog;
    dialog.path = "root/continue_day_screen";
    dialog.overlay = true;
    dialog.root = 0;
    dialog.given = {
        {"message", L"The sun has set on your farm."}, {"tally", L"Money: %money% coins."}, {"count", L"%money%"}};
    look.screens = {dialog};
    readable::ControlInfo root;
    root.path = dialog.path;
    root.screen = dialog.path;
    root.screen_index = 0;
    root.box = Kite::Rect(0, 0, 8, 8);
    root.order = 0;
    root.last_order = 0;
    look.controls = {root};

    std::vector<std::string> named;
    for (const auto& f : readable::check(look))
        if (f.rule == "document")
            named.push_back(f.path);
    EXPECT_EQ(named,
              (std::vector<std::string>{"root/continue_day_screen/@message", "root/continue_day_screen/@tally"}));
}

#ifdef OX_BRACKENFOLD_PATH

std::vector<std::string> rules_of(const std::vector<readable::Failure>& failures)
{
    std::vector<std::string> rules;
    for (const auto& f : failures)
        rules.push_back(f.rule);
    return rules;
}

std::string listed(const std::vector<readable::Failure>& failures)
{
    std::string text;
    for (const auto& f : failures)
        text += "  " + readable::describe("look", f) + "\n";
    return text;
}

class ReadableOnOurData : public oxlin::brackenfold::testing::OurDataHarness {
public:
    void SetUp() override { OurDataHarness::SetUp(); }
    void TearDown() override
    {
        labels_.clear();
        if (launched())
            system().reset();
        OurDataHarness::TearDown();
    }
    bool launched() { return started_; }
    void start_screen()
    {
        make_our_skins();
        started_ = true;
        push_test_screen();
    }
    std::vector<readable::Failure> look(const std::string& name)
    {
        steps(14);
        const readable::Look look = readable::take_look(*app.mWidgetManager, &system(), name);
        auto failures = readable::check(look);
        if (!failures.empty())
            readable::write_marked(std::filesystem::path(OX_SCREENSHOT_DIR).parent_path() / "readable" /
                                       "game.readable" / (name + ".png"),
                                   look, failures);
        return failures;
    }
    std::shared_ptr<Kite::Font> font() { return oxlin::kite::get_skin().font("FONT_MAIN_12"); }
    // A label of our small font on the test screen, dark on the window's black unless told otherwise.
    oxlin::kite::StaticText& label(const std::wstring& text, int x, int y, int w, int h,
                                   Kite::Color color = Kite::Color(40, 30, 10))
    {
        auto made = std::make_shared<oxlin::kite::StaticText>(test_screen->control());
        made->set_font(font());
        made->set_color(color);
        made->set_text(text);
        made->set_position(oxlin::math::Point2<int>(x, y));
        made->set_dimensions(oxlin::math::Dimensions2<int>(w, h));
        labels_.push_back(made);
        return *made;
    }
    // A flat light panel under the labels, as our dialogs' paper.
    void paper(int x, int y, int w, int h)
    {
        auto made = std::make_shared<oxlin::kite::StaticImage>(test_screen->control());
        made->set_image(flat_image(w, h, 0xFFEFE2BF));
        made->set_position(oxlin::math::Point2<int>(x, y));
        made->set_dimensions(oxlin::math::Dimensions2<int>(w, h));
        labels_.push_back(made);
    }
    // A button on a flat green picture of its size, white label in our button font.
    oxlin::kite::StringButton& picture_button(const std::wstring& text, int x, int y, int w, int h)
    {
        auto made = std::make_shared<oxlin::kite::StringButton>(test_screen->control(), "root/made_button",
                                                                "root/button_styles/normal", nullptr);
        made->set_back_image(flat_image(w, h, 0xFF4A6B26));
        made->set_state_font(0, oxlin::kite::get_skin().font("FONT_MAIN_16"));
        made->set_state_color(0, Kite::Color(255, 255, 255));
        made->set_text(text);
        made->holder().set_position(oxlin::math::Point2<int>(x, y));
        made->holder().set_dimensions(oxlin::math::Dimensions2<int>(w, h));
        labels_.push_back(made);
        return *made;
    }
    std::vector<std::shared_ptr<oxlin::kite::Control>> labels_;
    bool started_ = false;
};

// Dark text on our paper, inside its control, and a labelled button: nothing to report.
TEST_F(ReadableOnOurData, AWellMadeScreenPasses)
{
    start_screen();
    paper(100, 100, 400, 200);
    label(L"Dark words on paper", 120, 120, 300, 20);
    picture_button(L"Go on", 120, 200, 120, 36).spot().set_rect_alignment_hor(1);
    const auto failures = look("well_made");
    EXPECT_TRUE(failures.empty()) << listed(failures);
}

// Each fault put into a screen made of our fonts and pictures is named by its rule.
struct Fault {
    const char* name;
    void (*damage)(ReadableOnOurData&);
    const char* rule;
};

class ReadableFaults : public ReadableOnOurData, public ::testing::WithParamInterface<Fault> {};

TEST_P(ReadableFaults, AreNamedByTheirRule)
{
    start_screen();
    GetParam().damage(*this);
    const auto failures = look(GetParam().name);
    const auto rules = rules_of(failures);
    EXPECT_NE(std::find(rules.begin(), rules.end(), GetParam().rule), rules.end()) << listed(failures);
}

INSTANTIATE_TEST_SUITE_P(
    Damaged, ReadableFaults,
    ::testing::Values(Fault{"white_on_cream",
                            [](ReadableOnOurData& t) {
                                t.paper(100, 100, 300, 100);
                                t.label(L"OK", 120, 120, 100, 20, Kite::Color(255, 255, 255));
                            },
                            "contrast"},
                      Fault{"spills_over",
                            [](ReadableOnOurData& t) {
                                t.paper(100, 100, 300, 100);
                                t.label(L"Buy a barrel", 120, 120, 30, 16)
                                    .text_spot()
                                    .set_dimensions(oxlin::math::Dimensions2<int>(200, 16));
                            },
                            "fit"},
                      Fault{"two_on_one_line",
                            [](ReadableOnOurData& t) {
                                t.paper(100, 100, 300, 100);
                                t.label(L"Press Escape to go back", 120, 120, 250, 20);
                                t.label(L"Credits", 130, 122, 250, 20);
                            },
                            "overlap"},
                      Fault{"button_without_label",
                            [](ReadableOnOurData& t) {
                                auto button = std::make_shared<oxlin::kite::ImagePushButton>();
                                t.test_screen->control().add_child(*button);
                                button->set_normal_image(flat_image(32, 32, 0xFF6B8F3A));
                                button->set_position(oxlin::math::Point2<int>(200, 200));
                                button->set_dimensions(oxlin::math::Dimensions2<int>(32, 32));
                                t.labels_.push_back(button);
                            },
                            "button"},
                      // "Buy" and "Cancel" as plain words on the dialog's paper: nothing says they can be pressed.
                      Fault{"plain_words_button",
                            [](ReadableOnOurData& t) {
                                t.paper(100, 100, 400, 200);
                                auto button = std::make_shared<oxlin::kite::StringPushButton>(t.test_screen->control());
                                button->set_font(t.font());
                                button->set_normal_color(Kite::Color(40, 30, 10));
                                button->set_label(L"Cancel");
                                button->set_position(oxlin::math::Point2<int>(120, 200));
                                t.labels_.push_back(button);
                            },
                            "button"},
                      // Two seedlings' names a narrow space apart read as one.
                      Fault{"names_side_by_side",
                            [](ReadableOnOurData& t) {
                                t.paper(100, 100, 300, 100);
                                const int w = t.font()->StringWidth(L"Daisy");
                                t.label(L"Daisy", 120, 120, w + 2, 20);
                                t.label(L"Bluebell", 120 + w + 4, 120, 100, 20);
                            },
                            "apart"},
                      // Errand buttons stacked without a gap.
                      Fault{"buttons_touching",
                            [](ReadableOnOurData& t) {
                                t.picture_button(L"Water", 200, 200, 200, 30);
                                t.picture_button(L"Fence", 200, 230, 200, 30);
                            },
                            "apart"},
                      // "Start the day" filling its picture edge to edge.
                      Fault{"label_against_its_edges",
                            [](ReadableOnOurData& t) {
                                const int w =
                                    oxlin::kite::get_skin().font("FONT_MAIN_16")->StringWidth(L"Start the day");
                                t.picture_button(L"Start the day", 200, 200, w + 6, 40);
                            },
                            "fit"},
                      // A greyed button is still read: grey words on its green picture are not.
                      Fault{"greyed_button_faint",
                            [](ReadableOnOurData& t) {
                                auto& button = t.picture_button(L"Buy", 200, 200, 120, 36);
                                button.set_state_color(3, Kite::Color(110, 120, 100));
                                button.set_enabled(false);
                            },
                            "contrast"},
                      Fault{"key_shown",
                            [](ReadableOnOurData& t) {
                                t.paper(100, 100, 300, 100);
                                t.label(L"root/new_or_continue_game/@confirmation", 110, 120, 290, 20);
                            },
                            "key"}),
    [](const ::testing::TestParamInfo<Fault>& info) { return std::string(info.param.name); });

// A tooltip whose font was not found draws its frame with no words: named, where the same tooltip with its font
// passes.
TEST_F(ReadableOnOurData, ATooltipWithoutItsFontIsAnEmptyFrame)
{
    start_screen();
    for (const bool with_font : {false, true}) {
        auto tip = oxlin::kite::TextTooltip::create("root/tooltip", with_font ? font() : nullptr, L"Farmer Bram");
        tip->set_position(oxlin::math::Point2<int>(300, 300));
        app.mWidgetManager->AddPopupWidget(tip->widget());
        const auto rules = rules_of(look(with_font ? "tooltip_with_font" : "tooltip_without_font"));
        app.mWidgetManager->RemovePopupWidget();
        EXPECT_EQ(std::find(rules.begin(), rules.end(), "empty") != rules.end(), !with_font);
    }
}

// A balloon covers a button that it does not point at; the screen under an overlay draws above it.
TEST_F(ReadableOnOurData, BalloonsAndOverlaysKeepToTheirPlace)
{
    start_screen();
    auto button = std::make_shared<oxlin::kite::StringPushButton>(test_screen->control());
    button->set_font(font());
    button->set_normal_color(Kite::Color(255, 255, 255));
    button->set_label(L"To the farm");
    button->set_position(oxlin::math::Point2<int>(300, 300));
    labels_.push_back(button);
    auto tutorial = std::make_shared<TutorialScreen>(nullptr, "first_town");
    system().push_overlay(tutorial);
    steps(20);
    ASSERT_NE(tutorial->balloon(), nullptr);
    tutorial->balloon()->set_position(oxlin::math::Point2<int>(280, 280));
    auto rules = rules_of(look("balloon_over_button"));
    EXPECT_NE(std::find(rules.begin(), rules.end(), "cover"), rules.end());

    // The screen under the overlay comes to the end of the drawing.
    auto& widgets = app.mWidgetManager->mWidgets;
    Kite::Widget* under = test_screen->control().widget();
    widgets.remove(under);
    widgets.push_back(under);
    rules = rules_of(look("drawn_above_the_overlay"));
    EXPECT_NE(std::find(rules.begin(), rules.end(), "veil"), rules.end());
    widgets.remove(under);
    widgets.push_front(under);
}

#endif

} // namespace
