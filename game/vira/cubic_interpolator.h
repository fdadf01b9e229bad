#pragma once
// A keyed Kochanek-Bartels (tension, continuity, bias) cubic spline: the smooth arcs along which the farm's
// effects fly. Every intermediate stays in the value's own precision (single-precision floats for the 2-D form),
// so a saved arc replays exactly. Only the farm uses it, so it lives with the farm.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "oxlin/io/object.h"
#include "oxlin/utils/math.h"

namespace oxlin::g {

template <class T>
class CubicInterpolator : public io::Object {
public:
    struct Key {
        T value{};
        float time = 0;
        // The tangent leaving this key towards the next one, and the one arriving from the previous one.
        T out_tangent{};
        T in_tangent{};
    };

    CubicInterpolator() = default;

    // Appends a key; its tangents (and the order) are computed at the next preparation.
    void add_key(const T& value, float time)
    {
        Key key;
        key.value = value;
        key.time = time;
        keys_.push_back(key);
        prepared = false;
    }
    void clear_keys()
    {
        keys_.clear();
        prepared = false;
    }
    const std::vector<Key>& keys() const { return keys_; }

    // Sorts the keys by time (stable) and computes the tangents.
    void prepare();
    // The point at the time; the first value before the first key, the last at or after the last key, and T's
    // zero without keys.
    T value_at(float time);

    float bias = 0;
    float tension = 0;
    float continuity = 0;
    // The tangents are up to date; changing the keys clears it, the parameters above do not.
    bool prepared = false;
    bool use_start_tangent = false;
    bool use_end_tangent = false;
    T start_tangent{};
    T end_tangent{};

    void save(io::OStream& stream) const override;
    void load(io::IStream& stream) override;

private:
    std::vector<Key> keys_;
};

template <class T>
void CubicInterpolator<T>::prepare()
{
    std::stable_sort(keys_.begin(), keys_.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
    const std::size_t n = keys_.size();
    for (std::size_t i = 0; i < n && n > 1; ++i) {
        Key& key = keys_[i];
        if (i == 0) {
            key.out_tangent = use_start_tangent ? start_tangent : keys_[1].value - keys_[0].value;
        } else if (i == n - 1) {
            key.in_tangent = use_end_tangent ? end_tangent : keys_[i].value - keys_[i - 1].value;
        } else {
            const T d0 = keys_[i].value - keys_[i - 1].value;
            const T d1 = keys_[i + 1].value - keys_[i].value;
            const T a = d0 * (1.0f + bias);
            const T h = (d1 * (1.0f - bias) - a) * 0.5f;
            key.out_tangent = (a + h * (1.0f + continuity)) * (1.0f - tension);
            key.in_tangent = (a + h * (1.0f - continuity)) * (1.0f - tension);
        }
    }
    prepared = true;
}

template <class T>
T CubicInterpolator<T>::value_at(float x)
{
    if (!prepared)
        prepare();
    if (keys_.empty())
        return T{};
    if (x < keys_[0].time)
        return keys_[0].value;
    for (std::size_t i = 1; i < keys_.size(); ++i) {
        if (!(x < keys_[i].time))
            continue;
        const Key& k0 = keys_[i - 1];
        const Key& k1 = keys_[i];
        const float s = (x - k0.time) / (k1.time - k0.time);
        const float s2 = s * s;
        const float s3 = s * s2;
        const float h1 = 2 * s3 - 3 * s2 + 1;
        const float h2 = s + (s3 - 2 * s2);
        const float h3 = 3 * s2 - 2 * s3;
        const float h4 = s3 - s2;
        return k0.value * h1 + k0.out_tangent * h2 + k1.value * h3 + k1.in_tangent * h4;
    }
    return keys_.back().value;
}

// The saved form of the 2-D arc.
template <>
void CubicInterpolator<math::Vector2<float>>::save(io::OStream& stream) const;
template <>
void CubicInterpolator<math::Vector2<float>>::load(io::IStream& stream);

} // namespace oxlin::g
