#pragma once
// What every part of the Theora player shares: its clock (TheoraTimer), its error (_TheoraGenericException) and
// its log function (theora_log), which writes to standard output unless another function is installed.
#include <atomic>
#include <stdexcept>
#include <string>

// Every player message goes through this: the text and a line end.
void theora_log(const std::string& text);
using TheoraLogFunction = void (*)(const std::string& text);
// Replaces where the messages go (null: standard output again); returns the previous function.
TheoraLogFunction set_theora_log_function(TheoraLogFunction function);

// The clock a clip plays by. The drawing thread advances it and the worker jumps it when it seeks, so its
// values are atomic.
class TheoraTimer {
public:
    virtual ~TheoraTimer() = default;
    virtual float CurrentTime() { return time_.load(); }
    // The held flag is not consulted: callers test it.
    virtual void Advance(float dt) { time_.store(time_.load() + rate_.load() * dt); }
    virtual void Hold() { held_.store(true); }
    virtual void Resume() { held_.store(false); }
    virtual bool IsHeld() { return held_.load(); }
    virtual void Update() {}
    virtual void SetRate(float rate) { rate_.store(rate); }
    virtual float GetRate() { return rate_.load(); }
    virtual void JumpTo(float t) { time_.store(t); }

private:
    std::atomic<float> time_{0.0f};
    std::atomic<float> rate_{1.0f};
    std::atomic<bool> held_{false};
};

// The player's error. It is a std::runtime_error whose what() is the full text, so every handler of standard
// errors sees it.
class _TheoraGenericException : public std::runtime_error {
public:
    // Of the source path only what follows its first "src" and the character after it is kept (at most 1000
    // characters).
    _TheoraGenericException(const std::string& error_text, const std::string& type, const std::string& file, int line);
    ~_TheoraGenericException() override;
    // type + ": " + "[" + file + ":" + line + "] - " + error text, each part only when present.
    virtual std::string full_text() const;
    virtual const std::string& error_text() const { return mErrText; }

    const std::string& file() const { return mFile; }
    const std::string& type() const { return mType; }
    int line() const { return mLineNumber; }

private:
    static std::string compose(const std::string& error_text, const std::string& type, const std::string& file,
                               int line);

    std::string mErrText;
    std::string mFile;
    std::string mType;
    int mLineNumber;
};
