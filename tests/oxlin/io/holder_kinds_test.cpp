// Counted holders and shared pointers reading one stream: an object keeps the one kind of owner it was first read
// with, whatever a damaged or hostile stream says later.
#include <gtest/gtest.h>

#include <boost/shared_ptr.hpp>

#include "oxlin/io/boost_registry.h"
#include "tests/oxlin/io/stream_fixtures.h"

namespace streams_test {
namespace {

using namespace oxlin;
using namespace oxlin::io;

// Two records of one object and one count block: the second refers back to both.
std::string one_object_twice()
{
    RefPtr<Leaf> original(new Leaf(7));
    Output out;
    original.save(out.stream);
    original.save(out.stream);
    return out.bytes();
}

TEST(HolderKinds, SharedPointerRefusesABlockThatCountedHoldersOwn)
{
    for (const unsigned mask : {0u, state_failed}) {
        RefPtr<Leaf> counted;
        boost::shared_ptr<Leaf> shared(new Leaf(1));
        {
            Input in(one_object_twice());
            in.stream.exceptions(mask);
            counted.load(in.stream);
            ASSERT_TRUE(counted);
            if (mask)
                EXPECT_THROW(read_shared_ptr(in.stream, shared), Failure);
            else
                read_shared_ptr(in.stream, shared);
            EXPECT_TRUE(in.stream.failed());
        }
        EXPECT_FALSE(shared) << "mask " << mask;
        EXPECT_EQ(counted->value, 7);
        EXPECT_EQ(counted.use_count(), 1);
    }
}

TEST(HolderKinds, CountedHolderRefusesABlockThatASharedPointerOwns)
{
    boost::shared_ptr<Leaf> shared;
    RefPtr<Leaf> counted(new Leaf(1));
    {
        Input in(one_object_twice());
        read_shared_ptr(in.stream, shared);
        ASSERT_TRUE(shared);
        counted.load(in.stream);
        EXPECT_TRUE(in.stream.failed());
    }
    EXPECT_FALSE(counted);
    EXPECT_EQ(shared->value, 7);
    EXPECT_EQ(shared.use_count(), 1);
}

TEST(HolderKinds, SharedPointersOfTwoTypesToOneObjectShareOneOwnershipGroup)
{
    boost::shared_ptr<Leaf> leaf;
    boost::shared_ptr<Object> object;
    {
        Input in(one_object_twice());
        read_shared_ptr(in.stream, leaf);
        read_shared_ptr(in.stream, object);
        EXPECT_TRUE(in.stream.good());
    }
    ASSERT_TRUE(leaf);
    EXPECT_EQ(object.get(), static_cast<Object*>(leaf.get()));
    EXPECT_EQ(leaf.use_count(), 2);
}

// The writer's side of the same: an object reached through pointers of two types is one object with one count
// block in the file, so that the reader takes it back.
TEST(HolderKinds, SharedPointersOfTwoTypesToOneObjectWriteOneCountBlock)
{
    boost::shared_ptr<Leaf> leaf(new Leaf(7));
    const boost::shared_ptr<Object> object = leaf;
    Output out;
    write_shared_ptr(out.stream, object);
    write_shared_ptr(out.stream, leaf);
    write_shared_ptr(out.stream, object);
    RefPtr<Leaf> counted(new Leaf(7));
    Output expected;
    for (int i = 0; i < 3; ++i)
        counted.save(expected.stream);
    EXPECT_EQ(hex(out.bytes()), hex(expected.bytes()));

    boost::shared_ptr<Object> first;
    boost::shared_ptr<Leaf> second;
    {
        Input in(out.bytes());
        read_shared_ptr(in.stream, first);
        read_shared_ptr(in.stream, second);
        EXPECT_TRUE(in.stream.good());
    }
    EXPECT_EQ(first.get(), static_cast<Object*>(second.get()));
    EXPECT_EQ(second.use_count(), 2);
}

} // namespace
} // namespace streams_test
