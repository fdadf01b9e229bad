#pragma once
// The weather's factors: per weather kind (0 normal, 1 sun, 2 rain), how much longer than usual a plant takes to
// grow its next product, goes before it is hungry again, and the bugs wait before they come. The factors follow
// their tuning properties under "root/common/whether/<kind>" in the language property file as they change; nothing
// of them is saved.
#include <memory>
#include <string>
#include <vector>

namespace oxlin::kite {
class KitePropertyHolder;
}

namespace oxlin::brackenfold {

class Whether {
public:
    Whether();
    ~Whether();
    // The bound updaters write into these very tables.
    Whether(const Whether&) = delete;
    Whether& operator=(const Whether&) = delete;

    // "product", "hungry" or "bug_arrive" (exact case); any other name raises std::invalid_argument
    // "Unknown whether k type".
    std::vector<float>& table(const std::string& type);

    // A kind outside 0..2 raises std::out_of_range.
    float product_k(int kind) const { return product_.at(kind); }
    float hungry_k(int kind) const { return hungry_.at(kind); }
    float bug_arrive_k(int kind) const { return bug_arrive_.at(kind); }

private:
    std::vector<float> product_;
    std::vector<float> hungry_;
    std::vector<float> bug_arrive_;
    std::unique_ptr<kite::KitePropertyHolder> rain_holder_;
    std::unique_ptr<kite::KitePropertyHolder> sun_holder_;
    std::unique_ptr<kite::KitePropertyHolder> normal_holder_;
};

} // namespace oxlin::brackenfold
