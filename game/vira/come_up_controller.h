#pragma once
// A dialog's picture growing out of the point that was clicked (or, reversed, shrinking back into it), kept in a
// shop's own controller list. While it runs, a child control that swallows every event lies over the dialog, so
// the dialog takes no input until it is fully shown. The animation advances only over frames in which it was
// drawn, so a dialog that is hidden does not finish unseen. The dialog may go before the animation ends: the
// controller watches it and then finishes without touching it or calling its completion.
#include <memory>

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include "appframework/image/memory_image.h"
#include "game/vira/controllers.h"
#include "oxlin/core/vitality.h"
#include "oxlin_kite/gui/controls/control.h"
#include "oxlin/utils/math.h"

namespace oxlin::brackenfold {

class ComeUpControlFromPointController : public Controller {
public:
    // Answers every event as handled.
    class AllEventsHandler : public kite::Control {
    public:
        kite::EventHandleResult on_event(const kite::events::Event& event) override;
    };

    // The dialog drawn once, whole, into a new image of its size: the picture the animation grows or shrinks.
    static std::shared_ptr<Kite::MemoryImage> snapshot_of(kite::Control& control);

    // A time of 0 or less shows the picture at full size and ends at the first update.
    ComeUpControlFromPointController(const std::shared_ptr<Kite::Image>& image, const math::Point2<int>& from,
                                     const math::Point2<int>& to, const math::Dimensions2<int>& size, float time,
                                     const boost::function<void()>& on_done, kite::Control* control, bool reverse);
    ~ComeUpControlFromPointController() override;

    // Only the base record; the shops never save their lists.
    void save(io::OStream& stream) const override { Controller::save(stream); }
    void load(io::IStream& stream) override { Controller::load(stream); }
    void update(float dt) override;
    void draw(Kite::Graphics* graphics) override;

    float elapsed() const { return elapsed_; }
    bool is_blocking() const { return blocker_ != nullptr; }
    // Where and how large the next draw puts the picture.
    math::Point2<int> draw_position() const;
    math::Dimensions2<int> draw_size() const;

private:
    float fraction() const;
    void drop_blocker();

    math::Point2<int> from_;
    math::Point2<int> to_;
    math::Dimensions2<int> size_;
    kite::Control* control_ = nullptr;
    VitalityObserver control_alive_;
    bool reverse_ = false;
    float time_ = 0;
    float elapsed_ = 0;
    bool drawn_ = true;
    std::shared_ptr<Kite::Image> image_;
    boost::function<void()> on_done_;
    std::unique_ptr<AllEventsHandler> blocker_;
};

} // namespace oxlin::brackenfold
