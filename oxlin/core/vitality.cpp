/*
 * Shares one counted record between an object and its observers; whoever drops the last reference
 * deletes it. The counts are plain integers without a lock.
 */
#include "oxlin/core/vitality.h"

namespace oxlin {

VitalityInformer::~VitalityInformer()
{
    if (m_record == nullptr)
        return;
    // Cleared before the reference is dropped, so that remaining observers see the death.
    m_record->alive = 0;
    if (--m_record->references <= 0)
        delete m_record;
}

VitalityRecord* VitalityInformer::record()
{
    if (m_record == nullptr) {
        m_record = new VitalityRecord;
        // The informer's own reference, which keeps the record while nobody observes.
        m_record->references = 1;
    }
    return m_record;
}

VitalityObserver::VitalityObserver(VitalityInformer& informer) : m_record(informer.record()) { ++m_record->references; }

VitalityObserver::VitalityObserver(const VitalityObserver& other) : m_record(other.m_record)
{
    if (m_record != nullptr)
        ++m_record->references;
}

VitalityObserver& VitalityObserver::operator=(const VitalityObserver& other)
{
    // Assigning to itself would otherwise release the record and then copy the null left behind.
    if (this != &other) {
        release();
        m_record = other.m_record;
        if (m_record != nullptr)
            ++m_record->references;
    }
    return *this;
}

VitalityObserver::~VitalityObserver() { release(); }

void VitalityObserver::release()
{
    if (m_record != nullptr && --m_record->references <= 0)
        delete m_record;
    m_record = nullptr;
}

} // namespace oxlin
