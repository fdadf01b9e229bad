#pragma once
// The bug arriver of a farm: it sends the waves of bugs whose key equals the farm's pests key. So far it keeps
// only that key, which quests set and record in their farm snapshot; the waves and their timing come with the
// bugs themselves.
#include <string>

namespace oxlin::brackenfold {

class Vira;

class BugArriver {
public:
    explicit BugArriver(Vira* vira) : vira_(vira) {}
    BugArriver(const BugArriver&) = delete;
    BugArriver& operator=(const BugArriver&) = delete;

    Vira* vira() const { return vira_; }
    // Empty at first: no wave is sent until a key is set.
    const std::string& pests_key() const { return pests_key_; }
    void set_pests_key(const std::string& key);

private:
    Vira* vira_;
    std::string pests_key_;
};

} // namespace oxlin::brackenfold
