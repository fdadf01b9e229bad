#pragma once
// The id registries through which skinned framework widgets (edit boxes, list boxes, slide bars) reach their
// callbacks: the framework widget reports to one listener by widget id, and the listener finds the object of that
// id here. Ids are 1, 2, 3, ... and never reused within a run, so a late report for a destroyed widget finds
// nothing and is ignored. Main thread only.
#include <map>

namespace oxlin::kite::impl {

template <class T>
class WidgetRegistry {
public:
    int add(T* object)
    {
        const int id = next_id_++;
        objects_[id] = object;
        return id;
    }
    void remove(int id) { objects_.erase(id); }
    T* find(int id) const
    {
        const auto it = objects_.find(id);
        return it == objects_.end() ? nullptr : it->second;
    }
    // The id the next add will give.
    int next_id() const { return next_id_; }

private:
    std::map<int, T*> objects_;
    int next_id_ = 1;
};

} // namespace oxlin::kite::impl
