#pragma once
// The tuning values under "root/common" of the language property file that shape a new game (money, water and
// plants at the start) and price the bouquets. One instance for the whole program; it follows its properties as
// they change until the first game is destroyed (detach), after which it keeps the values it had then.
#include <memory>
#include <string>
#include <vector>

namespace oxlin::kite {
class KitePropertyHolder;
}

namespace oxlin::brackenfold {

class CommonParam {
public:
    static CommonParam& instance();
    ~CommonParam();
    CommonParam(const CommonParam&) = delete;
    CommonParam& operator=(const CommonParam&) = delete;

    int gold_at_start() const { return gold_at_start_; }
    const std::vector<std::string>& vegetations_at_start() const { return vegetations_at_start_; }
    int water_at_start() const { return water_at_start_; }
    float bouquet_price_k() const { return bouquet_price_k_; }

    // The ";"-separated vegetation names of a new game.
    void set_vegetations_at_start(const std::string& text);
    // Stops following the properties; the values stay.
    void detach();

private:
    friend struct CommonParamAccess;
    CommonParam();

    int gold_at_start_ = 0;
    std::vector<std::string> vegetations_at_start_;
    int water_at_start_ = 0;
    float bouquet_price_k_ = 1.0f;
    std::unique_ptr<kite::KitePropertyHolder> holder_;
};

} // namespace oxlin::brackenfold
