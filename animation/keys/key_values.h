#pragma once
// What the keyframe tracks need to know about each value type: its bytes in a stream and how two values blend.
//
// A key is stored as its value's bytes followed by its time. Plain values (float, int, Vector3, Quaternion, RgbaF)
// are read as one block of value and time together, so a key is either read whole or not at all; strings are a
// counted string followed by the time.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "animation/keys/rgba.h"
#include "oxlin/io/stream.h"
#include "oxlin/utils/math.h"

namespace oxlin::g::key_values {

// Little-endian float and int fields; the host is little-endian, as the streams themselves assume.
inline void put_floats(unsigned char* out, const float* values, int count)
{
    std::memcpy(out, values, sizeof(float) * static_cast<std::size_t>(count));
}
inline void get_floats(const unsigned char* in, float* values, int count)
{
    std::memcpy(values, in, sizeof(float) * static_cast<std::size_t>(count));
}

template <class T>
struct Traits;

template <>
struct Traits<float> {
    static constexpr bool plain = true;
    static constexpr std::size_t size = 4;
    static void encode(const float& v, unsigned char* out) { put_floats(out, &v, 1); }
    static void decode(const unsigned char* in, float& v) { get_floats(in, &v, 1); }
    static float blend(float p, float n, float u) { return p + (n - p) * u; }
};

template <>
struct Traits<int> {
    static constexpr bool plain = true;
    static constexpr std::size_t size = 4;
    static void encode(const int& v, unsigned char* out)
    {
        const std::int32_t value = v;
        std::memcpy(out, &value, 4);
    }
    static void decode(const unsigned char* in, int& v)
    {
        std::int32_t value;
        std::memcpy(&value, in, 4);
        v = value;
    }
    // Integer tracks are read through their bracketing keys; a blend, if asked for, truncates toward zero and
    // stays inside the int range.
    static int blend(int p, int n, float u)
    {
        const double value = std::trunc(static_cast<double>(p) + (static_cast<double>(n) - p) * u);
        if (!(value >= std::numeric_limits<int>::min()))
            return std::numeric_limits<int>::min();
        if (value > std::numeric_limits<int>::max())
            return std::numeric_limits<int>::max();
        return static_cast<int>(value);
    }
};

template <>
struct Traits<math::Vector3<float>> {
    using V = math::Vector3<float>;
    static constexpr bool plain = true;
    static constexpr std::size_t size = 12;
    static void encode(const V& v, unsigned char* out)
    {
        const float f[3] = {v.x, v.y, v.z};
        put_floats(out, f, 3);
    }
    static void decode(const unsigned char* in, V& v)
    {
        float f[3];
        get_floats(in, f, 3);
        v = V(f[0], f[1], f[2]);
    }
    static V blend(const V& p, const V& n, float u)
    {
        return V(p.x + (n.x - p.x) * u, p.y + (n.y - p.y) * u, p.z + (n.z - p.z) * u);
    }
};

template <>
struct Traits<math::Quaternion<float>> {
    using Q = math::Quaternion<float>;
    static constexpr bool plain = true;
    static constexpr std::size_t size = 16;
    static void encode(const Q& q, unsigned char* out)
    {
        const float f[4] = {q.x, q.y, q.z, q.w};
        put_floats(out, f, 4);
    }
    static void decode(const unsigned char* in, Q& q)
    {
        float f[4];
        get_floats(in, f, 4);
        q = Q(f[0], f[1], f[2], f[3]);
    }
    // Spherical interpolation on the shorter arc; close rotations blend linearly. Never normalised here: the
    // transformation controller normalises what it gets.
    static Q blend(const Q& p, Q n, float u)
    {
        float d = p.x * n.x + p.y * n.y + p.z * n.z + p.w * n.w;
        if (d < 0) {
            n = Q(-n.x, -n.y, -n.z, -n.w);
            d = -d;
        }
        float a = 1 - u;
        float b = u;
        if (1 - d > 0.01f) {
            const float angle = std::acos(d);
            const float s = std::sin(angle);
            a = std::sin((1 - u) * angle) / s;
            b = std::sin(u * angle) / s;
        }
        return Q(a * p.x + b * n.x, a * p.y + b * n.y, a * p.z + b * n.z, a * p.w + b * n.w);
    }
};

template <>
struct Traits<kite::a3d::RgbaF> {
    using C = kite::a3d::RgbaF;
    static constexpr bool plain = true;
    static constexpr std::size_t size = 16;
    static void encode(const C& c, unsigned char* out)
    {
        const float f[4] = {c.r, c.g, c.b, c.a};
        put_floats(out, f, 4);
    }
    static void decode(const unsigned char* in, C& c)
    {
        float f[4];
        get_floats(in, f, 4);
        c = C{f[0], f[1], f[2], f[3]};
    }
    static C blend(const C& p, const C& n, float u)
    {
        return C{p.r + (n.r - p.r) * u, p.g + (n.g - p.g) * u, p.b + (n.b - p.b) * u, p.a + (n.a - p.a) * u};
    }
};

// Strings only step (the camera-name track is discrete).
template <>
struct Traits<std::string> {
    static constexpr bool plain = false;
    static std::string blend(const std::string& p, const std::string&, float) { return p; }
};

// Writes a key: its value, then its time.
template <class K>
void write_key(io::OStream& stream, const K& key)
{
    using T = decltype(K::value);
    if constexpr (Traits<T>::plain) {
        unsigned char bytes[Traits<T>::size + 4];
        Traits<T>::encode(key.value, bytes);
        put_floats(bytes + Traits<T>::size, &key.time, 1);
        stream.write(bytes, sizeof bytes);
    } else {
        io::write_chars(stream, key.value);
        stream.write_pod(key.time);
    }
}

// Reads one key; false (and the key unusable) when its bytes were not all there.
template <class K>
bool read_key(io::IStream& stream, K& key)
{
    using T = decltype(K::value);
    if constexpr (Traits<T>::plain) {
        unsigned char bytes[Traits<T>::size + 4];
        if (stream.read(bytes, sizeof bytes) != sizeof bytes)
            return false;
        Traits<T>::decode(bytes, key.value);
        get_floats(bytes + Traits<T>::size, &key.time, 1);
        return true;
    } else {
        io::read_string(stream, key.value);
        if (!stream.good())
            return false;
        return stream.read_pod(key.time).good();
    }
}

// Plain values other than keys (a property controller's default value).
template <class T>
void write_value(io::OStream& stream, const T& value)
{
    unsigned char bytes[Traits<T>::size];
    Traits<T>::encode(value, bytes);
    stream.write(bytes, sizeof bytes);
}
template <class T>
void read_value(io::IStream& stream, T& value)
{
    unsigned char bytes[Traits<T>::size];
    if (stream.good() && stream.read(bytes, sizeof bytes) == sizeof bytes)
        Traits<T>::decode(bytes, value);
}

} // namespace oxlin::g::key_values
