/*
 * Moves and scales a dialog's picture along a straight line between two points, with one fraction
 * driving both place and size. update() and draw() work in turn through drawn_: a draw sets it,
 * and the next update uses it up to advance the clock. The dialog belongs to someone else and is
 * watched through control_alive_, while the child that blocks its input is owned here and dropped
 * before the completion is called.
 */
#include "game/vira/come_up_controller.h"

#include "appframework/image/graphics.h"
#include "appframework/image/image.h"

namespace oxlin::brackenfold {

std::shared_ptr<Kite::MemoryImage> ComeUpControlFromPointController::snapshot_of(kite::Control& control)
{
    auto image = std::make_shared<Kite::MemoryImage>();
    // The image has the dialog's size and the dialog is drawn at (0, 0), so its place on the
    // screen does not shift the picture.
    const math::Dimensions2<int> size = control.dimensions();
    image->Create(size.width, size.height);
    image->Clear();
    Kite::Graphics g(image.get());
    control.draw_at(g, 0, 0);
    return image;
}

kite::EventHandleResult ComeUpControlFromPointController::AllEventsHandler::on_event(const kite::events::Event& event)
{
    (void)event;
    return kite::EventHandleResult(true);
}

ComeUpControlFromPointController::ComeUpControlFromPointController(const std::shared_ptr<Kite::Image>& image,
                                                                   const math::Point2<int>& from,
                                                                   const math::Point2<int>& to,
                                                                   const math::Dimensions2<int>& size, float time,
                                                                   const boost::function<void()>& on_done,
                                                                   kite::Control* control, bool reverse)
    : from_(from), to_(to), size_(size), control_(control), reverse_(reverse), time_(time), image_(image),
      on_done_(on_done)
{
    // Without a dialog there is nothing to watch or block; the picture still runs and the
    // completion is still called.
    if (control_) {
        control_alive_ = VitalityObserver(*control_);
        blocker_ = std::make_unique<AllEventsHandler>();
        control_->add_child(*blocker_);
    }
}

ComeUpControlFromPointController::~ComeUpControlFromPointController() { drop_blocker(); }

void ComeUpControlFromPointController::drop_blocker()
{
    // A blocker whose dialog went was detached by the dialog; destroying it then touches nothing else.
    blocker_.reset();
}

float ComeUpControlFromPointController::fraction() const
{
    float f = time_ > 0 ? elapsed_ / time_ : 1.0f;
    if (f > 1.0f)
        f = 1.0f;
    // Reversed, the run goes from to_ at full size back to from_ at size 0: after 0.1 of 0.4
    // seconds the fraction is 0.75 instead of 0.25.
    return reverse_ ? 1.0f - f : f;
}

math::Point2<int> ComeUpControlFromPointController::draw_position() const
{
    const float f = fraction();
    const float x = static_cast<float>(from_.x) + static_cast<float>(to_.x - from_.x) * f;
    const float y = static_cast<float>(from_.y) + static_cast<float>(to_.y - from_.y) * f;
    return math::Point2<int>(static_cast<int>(x + 0.5f), static_cast<int>(y + 0.5f));
}

math::Dimensions2<int> ComeUpControlFromPointController::draw_size() const
{
    const float f = fraction();
    return math::Dimensions2<int>(static_cast<int>(static_cast<float>(size_.width) * f + 0.5f),
                                  static_cast<int>(static_cast<float>(size_.height) * f + 0.5f));
}

void ComeUpControlFromPointController::update(float dt)
{
    if (is_finished())
        return;
    if (control_ && !control_alive_.alive()) {
        // The dialog is gone: nothing is left to show or to tell.
        control_ = nullptr;
        drop_blocker();
        finish();
        return;
    }
    // drawn_ starts out true, so the first update counts even before a draw. After that, updates
    // without a draw in between add no time.
    if (!drawn_)
        return;
    drawn_ = false;
    elapsed_ += dt;
    if (elapsed_ >= time_) {
        // The blocker goes and the controller is finished before the completion runs, so the
        // callback finds the dialog open to input and is_finished() already true.
        drop_blocker();
        finish();
        if (on_done_)
            on_done_();
    }
    // Liveness is asked again because the completion may just have destroyed the dialog.
    if (control_ && control_alive_.alive())
        control_->mark_dirty();
}

void ComeUpControlFromPointController::draw(Kite::Graphics* graphics)
{
    // Set before the null checks, so a run without an image still advances and reaches its
    // completion.
    drawn_ = true;
    if (!graphics || !image_)
        return;
    const math::Point2<int> at = draw_position();
    const math::Dimensions2<int> size = draw_size();
    graphics->DrawImage(image_.get(), at.x, at.y, size.width, size.height);
}

} // namespace oxlin::brackenfold
