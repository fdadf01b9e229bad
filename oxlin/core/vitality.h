#pragma once
// Vitality records: an object tells those who watch it that it has died, and the watchers may outlive it.
namespace oxlin {

// The record an object shares with those who watch whether it is still alive.
struct VitalityRecord {
    int references = 0;
    int alive = 1;
};

// Held by an object: its destruction marks the shared record dead. Observers take a reference to the record
// (VitalityObserver) and may outlive the object.
class VitalityInformer {
public:
    VitalityInformer() = default;
    ~VitalityInformer();
    VitalityInformer(const VitalityInformer&) = delete;
    VitalityInformer& operator=(const VitalityInformer&) = delete;

    // The shared record, made on first use.
    VitalityRecord* record();

private:
    VitalityRecord* m_record = nullptr;
};

class VitalityObserver {
public:
    VitalityObserver() = default;
    explicit VitalityObserver(VitalityInformer& informer);
    ~VitalityObserver();
    VitalityObserver(const VitalityObserver& other);
    VitalityObserver& operator=(const VitalityObserver& other);

    bool alive() const { return m_record != nullptr && m_record->alive != 0; }

private:
    void release();

    VitalityRecord* m_record = nullptr;
};

} // namespace oxlin
