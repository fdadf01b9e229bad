#pragma once
// A float that moves linearly to a target over a time in seconds: the shop items' highlights, fades and fill
// levels.
namespace oxlin::brackenfold {

class LinearTween {
public:
    LinearTween() = default;

    // value = from = to = x, still.
    void reset(float x);
    // From the current value to the target over the duration; a duration of 0 or less changes nothing.
    void start(float target, float duration);
    // Advances a running movement; false when none runs. The step that reaches the duration lands exactly on the
    // target and ends the movement.
    bool update(float dt);
    // Jumps to the target of a running movement.
    void finish();
    // Sets the value; a running movement goes on from its own start at the next update.
    void set(float x) { value_ = x; }

    float value() const { return value_; }
    bool active() const { return active_; }

private:
    float value_ = 0;
    bool active_ = false;
    float from_ = 0;
    float to_ = 0;
    float duration_ = 0;
    float elapsed_ = 0;
};

} // namespace oxlin::brackenfold
