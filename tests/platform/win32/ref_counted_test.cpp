// The shared reference count of the COM-shaped objects: the counts AddRef and Release return, one count behind
// every interface of an object, and the last Release ending the object once, through the object's own ending
// where it has one, even when the references are dropped on several threads.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/win32/ref_counted.h"

namespace {

struct IFirst : IUnknown {
    virtual int first() = 0;
};
struct ISecond : IUnknown {
    virtual int second() = 0;
};

class Both final : public platform::RefCounted<IFirst, ISecond> {
public:
    explicit Both(int* endings) : endings_(endings) {}
    HRESULT QueryInterface(REFIID, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    int first() override { return 1; }
    int second() override { return 2; }

private:
    ~Both() override = default;
    void last_release() override
    {
        ++*endings_;
        RefCounted::last_release();
    }
    int* endings_;
};

TEST(RefCounted, EveryInterfaceCountsTheOneObjectAndTheLastReleaseEndsItOnce)
{
    int endings = 0;
    auto* both = new Both(&endings);
    IFirst* first = both;
    ISecond* second = both;
    EXPECT_EQ(first->AddRef(), 2u);
    EXPECT_EQ(second->AddRef(), 3u);
    EXPECT_EQ(first->Release(), 2u);
    EXPECT_EQ(second->Release(), 1u);
    EXPECT_EQ(endings, 0);
    EXPECT_EQ(second->Release(), 0u);
    EXPECT_EQ(endings, 1);
}

TEST(RefCounted, ReferencesDroppedOnManyThreadsEndTheObjectOnce)
{
    int endings = 0;
    auto* both = new Both(&endings);
    constexpr int threads = 8;
    constexpr int each = 1000;
    for (int i = 0; i < threads * each; ++i)
        both->AddRef();
    std::vector<std::thread> droppers;
    for (int t = 0; t < threads; ++t)
        droppers.emplace_back([both] {
            for (int i = 0; i < each; ++i)
                both->Release();
        });
    for (std::thread& t : droppers)
        t.join();
    EXPECT_EQ(endings, 0);
    EXPECT_EQ(both->Release(), 0u);
    EXPECT_EQ(endings, 1);
}

} // namespace
