#pragma once
// The notice the farm-day screen shows when play raised one of the character's special skills: a sheet of paper
// with a sentence naming what improved, and a bar with the skill's old progress and, in another colour, the part
// just gained. Making the notice is what applies the raise, so the skill has changed whether or not the notice is
// ever shown. It fades in over one second from a picture rendered at its first draw.
//
// The farm-day screen keeps it in its queue and adds it to its root control when its turn comes; the notice has no
// parent of its own.
//
// Main thread only.
#include <memory>
#include <string>

#include "appframework/base/color.h"
#include "oxlin_kite/gui/controls/basic_spot.h"
#include "oxlin_kite/gui/controls/control.h"
#include "oxlin_kite/gui/controls/text_spot.h"
#include "oxlin/utils/math.h"

namespace Kite {
class Image;
class MemoryImage;
} // namespace Kite

namespace oxlin::kite {
class KitePropertyHolder;
class PropertyControlHolder;
class PropertySpotHolder;
} // namespace oxlin::kite

namespace oxlin::brackenfold {

class Skills;

class SkillUpControl : public kite::Control {
public:
    // The notice's bar: the back, the old share in progress_color, the gained share in next_progress_color, and
    // the glass over them. Its colours follow "root/game_screen/special_skill_up/progress" and, for the old share,
    // the node of the skill's progress key below it.
    class ProgressSpot : public kite::BasicSpot {
    public:
        ProgressSpot(SkillUpControl* notice, const std::string& progress_key);
        ~ProgressSpot() override;

        float old_progress = 0.0f;
        float new_progress = 0.0f;

        const Kite::Color& progress_color() const { return progress_color_; }
        const Kite::Color& next_progress_color() const { return next_progress_color_; }

    protected:
        void on_draw(Kite::Graphics* g) override;

    private:
        std::shared_ptr<Kite::Image> back_;
        std::shared_ptr<Kite::Image> glass_;
        std::shared_ptr<Kite::Image> bar_;
        Kite::Color progress_color_{255, 255, 255};
        Kite::Color next_progress_color_{255, 0, 0};
        math::Point2<int> progress_pos_{0, 0};
        std::unique_ptr<kite::PropertySpotHolder> holder_;
        std::unique_ptr<kite::KitePropertyHolder> skill_holder_;
    };

    // Applies the raise to the skill and builds the notice about it.
    SkillUpControl(Skills* skills, const std::string& skill_key, float raise);
    ~SkillUpControl() override;

    // The fade-in step.
    void update(float dt);

    float old_progress() const { return old_progress_; }
    float new_progress() const { return new_progress_; }
    float alpha() const { return alpha_; }
    // The key whose bar colour the notice takes: "new_product_specific", "attack_specific" or the skill key.
    const std::string& progress_key() const { return progress_key_; }
    const kite::TextSpot& text() const { return text_; }
    ProgressSpot& progress() { return *progress_; }
    // The rendered notice; empty until the first draw.
    const std::shared_ptr<Kite::MemoryImage>& picture() const { return picture_; }

    void on_draw(Kite::Graphics* g) override;

private:
    float old_progress_ = 0.0f;
    float new_progress_ = 0.0f;
    kite::TextSpot text_;
    std::shared_ptr<Kite::Image> sheet_;
    std::shared_ptr<ProgressSpot> progress_;
    std::shared_ptr<Kite::MemoryImage> picture_;
    float alpha_ = 0.0f;
    std::string progress_key_;
    std::unique_ptr<kite::PropertyControlHolder> holder_;
    std::unique_ptr<kite::PropertySpotHolder> text_holder_;
};

} // namespace oxlin::brackenfold
