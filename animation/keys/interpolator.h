#pragma once
// Keyframe tracks: every animated value of an animation (a position, a rotation, a colour, an alpha, a morph time,
// a texture frame, the active camera's name) is a set of keys, each a value at a time, asked for its value at a time.
//
// LinearInterpolator blends the two keys around the time, DiscreteInterpolator holds the value of the last key
// reached. Both are stream objects: animation files make them by type name and fill them through load. Keys stay
// ordered by time with at most one key per time; the search allocates nothing, since controllers ask every update.
//
// start_time and end_time are stored values, changed only by load, add_key and clear_keys; get_value never reads
// them. Controllers and the play time derive their time windows from them, and the construction values
// (3.4028235e38 and 1.1754944e-38) are chosen so that an untouched track widens no window.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "animation/keys/key_values.h"
#include "oxlin/io/factory.h"
#include "oxlin/io/object.h"
#include "oxlin/io/stream.h"

namespace oxlin::g {

template <class T>
struct LinearKey {
    T value{};
    float time = 0;
};
struct LinearFloatKey {
    float value = 0;
    float time = 0;
};
template <class T>
struct DiscreteKey {
    T value{};
    float time = 0;
};
struct DiscreteFloatKey {
    float value = 0;
    float time = 0;
};

namespace interpolator_detail {

inline constexpr std::uint32_t marker_append = 0xFFFFFF00u;
inline constexpr std::uint32_t marker_replace = 0xFFFFFF01u;

// The keys and time range both templates share.
template <class K>
class Track : public io::Object {
public:
    using Key = K;
    using Value = decltype(K::value);

    // The largest finite float and the smallest positive normal one.
    static constexpr float initial_start = std::numeric_limits<float>::max();
    static constexpr float initial_end = std::numeric_limits<float>::min();

    float start_time() const { return start_time_; }
    float end_time() const { return end_time_; }
    std::size_t key_count() const { return keys_.size(); }
    // A copy of the n-th key in time order; a default key past the end.
    K key_at(std::size_t n) const { return n < keys_.size() ? keys_[n] : K{}; }
    const std::vector<K>& keys() const { return keys_; }

    // Adds the key (a key at a time already held is dropped), then the range runs from the first key's time to
    // this key's time: callers append in ascending time order.
    void add_key(const K& key)
    {
        insert(key);
        start_time_ = keys_.front().time;
        end_time_ = key.time;
    }
    // No keys and the range 0 to 0 (not the construction values).
    void clear_keys()
    {
        keys_.clear();
        start_time_ = 0;
        end_time_ = 0;
    }

protected:
    Track() = default;
    Track(const Track&) = default;
    Track& operator=(const Track&) = default;

    // The first key whose time is greater than t.
    typename std::vector<K>::const_iterator after(float t) const
    {
        return std::upper_bound(keys_.begin(), keys_.end(), t,
                                [](float time, const K& key) { return time < key.time; });
    }

    void insert(const K& key)
    {
        auto at = std::lower_bound(keys_.begin(), keys_.end(), key.time,
                                   [](const K& held, float time) { return held.time < time; });
        if (at != keys_.end() && at->time == key.time)
            return;
        keys_.insert(at, key);
    }

    void save_keys(io::OStream& stream) const
    {
        stream.write_pod(start_time_).write_pod(end_time_);
        stream.write_pod(static_cast<std::uint32_t>(keys_.size()));
        for (const K& key : keys_) {
            if (!stream.good())
                break;
            key_values::write_key(stream, key);
        }
    }

    // The count, then the keys one at a time (a count from a file reserves nothing), up to the first key whose
    // bytes are not all there; the keys read before it stay.
    void load_keys(io::IStream& stream)
    {
        std::uint32_t count = 0;
        if (!io::read_count(stream, count))
            return;
        for (std::uint32_t i = 0; i < count && stream.good(); ++i) {
            K key{};
            if (!key_values::read_key(stream, key))
                break;
            insert(key);
        }
    }

    float start_time_ = initial_start;
    float end_time_ = initial_end;
    std::vector<K> keys_;
};

} // namespace interpolator_detail

template <class K>
class LinearInterpolator : public interpolator_detail::Track<K> {
    using Base = interpolator_detail::Track<K>;

public:
    using Value = typename Base::Value;

    LinearInterpolator() = default;
    LinearInterpolator(const LinearInterpolator&) = default;
    LinearInterpolator& operator=(const LinearInterpolator&) = default;

    // The first key's value before it, the last key's value at and after the last key, else the two keys around
    // t blended; the value type's default on a track without keys.
    Value get_value(float t) const
    {
        const auto& keys = this->keys_;
        if (keys.empty())
            return Value{};
        auto next = this->after(t);
        if (next == keys.begin())
            return next->value;
        if (next == keys.end())
            return keys.back().value;
        const K& previous = *(next - 1);
        const float u = (t - previous.time) / (next->time - previous.time);
        return key_values::Traits<Value>::blend(previous.value, next->value, u);
    }

    // The keys around t for callers that blend by themselves: before t's first key only before (the first key);
    // after the last key only before (the last key); none on a track without keys.
    void find_keys(float t, const K*& before, const K*& after) const
    {
        const auto& keys = this->keys_;
        before = nullptr;
        after = nullptr;
        if (keys.empty())
            return;
        auto next = this->after(t);
        if (next == keys.begin()) {
            before = &*next;
            return;
        }
        before = &*(next - 1);
        if (next != keys.end())
            after = &*next;
    }

    void save(io::OStream& stream) const override
    {
        stream.write_pod(interpolator_detail::marker_replace);
        this->save_keys(stream);
    }

    // Three forms: 0xFFFFFF01 replaces the keys, 0xFFFFFF00 adds to them, and an older record without a marker
    // (it begins with start_time) is read again from its first byte as 0xFFFFFF00.
    void load(io::IStream& stream) override
    {
        std::uint32_t marker = 0;
        stream.read_pod(marker);
        if (marker != interpolator_detail::marker_append && marker != interpolator_detail::marker_replace) {
            stream.unget(4);
            marker = interpolator_detail::marker_append;
        }
        stream.read_pod(this->start_time_).read_pod(this->end_time_);
        if (marker == interpolator_detail::marker_replace)
            this->keys_.clear();
        this->load_keys(stream);
    }
};

template <class K>
class DiscreteInterpolator : public interpolator_detail::Track<K> {
    using Base = interpolator_detail::Track<K>;

public:
    using Value = typename Base::Value;

    DiscreteInterpolator() = default;
    DiscreteInterpolator(const DiscreteInterpolator&) = default;
    DiscreteInterpolator& operator=(const DiscreteInterpolator&) = default;

    // The value of the last key at or before t; the first key's value before it (a discrete track shows its
    // first value from the start); the value type's default on a track without keys.
    Value get_value(float t) const
    {
        const auto& keys = this->keys_;
        if (keys.empty())
            return Value{};
        auto next = this->after(t);
        if (next == keys.begin())
            return next->value;
        return (next - 1)->value;
    }

    void save(io::OStream& stream) const override
    {
        stream.write_pod(std::uint8_t{0});
        this->save_keys(stream);
    }

    // A version byte (ignored), the range, then keys that replace those held.
    void load(io::IStream& stream) override
    {
        std::uint8_t version = 0;
        stream.read_pod(version);
        stream.read_pod(this->start_time_).read_pod(this->end_time_);
        this->keys_.clear();
        this->load_keys(stream);
    }
};

} // namespace oxlin::g

// The names under which animation files know the tracks that are made by name.
OX_FACTORY_NAME(oxlin::g::LinearInterpolator<oxlin::g::LinearKey<float>>,
                "class oxlin::g::LinearInterpolator<struct oxlin::g::LinearKey<float> >")
OX_FACTORY_NAME(oxlin::g::LinearInterpolator<oxlin::g::LinearKey<oxlin::math::Vector3<float>>>,
                "class oxlin::g::LinearInterpolator<struct oxlin::g::LinearKey<class oxlin::math::Vector3<float> > >")
OX_FACTORY_NAME(
    oxlin::g::LinearInterpolator<oxlin::g::LinearKey<oxlin::math::Quaternion<float>>>,
    "class oxlin::g::LinearInterpolator<struct oxlin::g::LinearKey<class oxlin::math::Quaternion<float> > >")
OX_FACTORY_NAME(
    oxlin::g::DiscreteInterpolator<oxlin::g::DiscreteKey<oxlin::math::Vector3<float>>>,
    "class oxlin::g::DiscreteInterpolator<struct oxlin::g::DiscreteKey<class oxlin::math::Vector3<float> > >")
OX_FACTORY_NAME(
    oxlin::g::DiscreteInterpolator<oxlin::g::DiscreteKey<oxlin::math::Quaternion<float>>>,
    "class oxlin::g::DiscreteInterpolator<struct oxlin::g::DiscreteKey<class oxlin::math::Quaternion<float> > >")
OX_FACTORY_NAME(oxlin::g::LinearInterpolator<oxlin::g::LinearFloatKey>,
                "class oxlin::g::LinearInterpolator<struct oxlin::g::LinearFloatKey>")
OX_FACTORY_NAME(oxlin::g::DiscreteInterpolator<oxlin::g::DiscreteKey<std::string>>,
                "class oxlin::g::DiscreteInterpolator<struct oxlin::g::DiscreteKey<class std::basic_string<char,struct "
                "std::char_traits<char>,class std::allocator<char> > > >")
OX_FACTORY_NAME(oxlin::g::DiscreteInterpolator<oxlin::g::DiscreteFloatKey>,
                "class oxlin::g::DiscreteInterpolator<struct oxlin::g::DiscreteFloatKey>")
OX_FACTORY_NAME(oxlin::g::LinearInterpolator<oxlin::g::LinearKey<oxlin::kite::a3d::RgbaF>>,
                "class oxlin::g::LinearInterpolator<struct oxlin::g::LinearKey<struct oxlin::kite::a3d::RgbaF> >")
