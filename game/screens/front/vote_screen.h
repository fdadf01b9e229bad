#pragma once
// The vote screen of a tablet edition (a picture, a text, a vote and a close button) and the tablet's placeholder
// actions, each of which only shows a message box. Nothing in the program opens the vote screen; of the
// placeholders only the vote one is reached, from that screen.
//
// Main thread only.
#include <memory>

#include "game/screens/common/bf_basic_screen.h"

namespace oxlin::kite {
class ImagePushButton;
class TextSpotProp;
} // namespace oxlin::kite

namespace oxlin::brackenfold {

class VoteScreen : public BFBasicScreen {
public:
    explicit VoteScreen(kite::ScreenSystem* screen_system);
    ~VoteScreen() override;

    // Close: pops the screen. Vote: pops it, then shows the vote message.
    void on_escape() override;
    void on_enter() override;
    void on_draw(Kite::Graphics* g) override;
    kite::PushScreenEffect* show_effect() override;

    kite::ImagePushButton& vote_button() { return *vote_; }
    kite::ImagePushButton& close_button() { return *close_; }

private:
    std::unique_ptr<kite::ImagePushButton> vote_;
    std::unique_ptr<kite::ImagePushButton> close_;
    std::unique_ptr<kite::TextSpotProp> text_;
    std::unique_ptr<FaderPushScreenEffect> effect_;
};

// Each shows a modal box (no owner, OK only) captioned "ipad" and returns its result.
int show_support_message();
int show_vote_message();
int show_news_message();
int show_news_message_2();
int show_tell_a_friend_message();

} // namespace oxlin::brackenfold
