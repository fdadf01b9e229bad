/*
 * Checks the registry that turns a type, path and extra into a resource. The type key picks the
 * loader, and an installed localizer may rewrite the path, with the plain path as the second try.
 * Further tests follow the ownership of loaders, which are shared, and of the localizer, which is
 * handed over as a raw pointer. The last one covers the reload listeners kept by a Resource
 * itself.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include <boost/make_shared.hpp>
#include <boost/weak_ptr.hpp>

#include "resources/registry/resource_manager.h"
#include "tests/resources/fake_resource.h"

namespace oxlin::resources {
namespace {

using ox_test::FakeLoader;

// Sends every path under "data/" to the language folder "data/en/".
class LanguageLocalizer : public PathLocalizer {
public:
    // The flag belongs to the caller and is written by the destructor, so it must outlive the
    // localizer.
    explicit LanguageLocalizer(bool* deleted = nullptr) : deleted_(deleted) {}
    ~LanguageLocalizer() override
    {
        if (deleted_)
            *deleted_ = true;
    }
    std::string localize(const std::string& path) override
    {
        ++calls;
        // rfind with position 0 is a prefix test. "data/a.png" becomes "data/en/a.png"; a path
        // that doesn't begin with "data/" is returned as it is.
        return path.rfind("data/", 0) == 0 ? "data/en/" + path.substr(5) : path;
    }
    int calls = 0;

private:
    bool* deleted_;
};

// Stands for a localizer that has no variant to offer, so the localised and the plain path are
// equal.
class SameLocalizer : public PathLocalizer {
public:
    std::string localize(const std::string& path) override { return path; }
};

TEST(ResourceRegistry, LocalisedPathFirstThenThePlainPath)
{
    auto loader = boost::make_shared<FakeLoader>();
    loader->add_file("data/a.png", 10);
    loader->add_file("data/en/b.png", 20);
    loader->add_file("data/b.png", 30);
    ResourceManager registry;
    registry.register_loader("kite::image", loader);
    registry.set_path_localizer(new LanguageLocalizer);

    // The language folder lacks a.png: the plain path is tried.
    const auto a = registry.do_load("kite::image", "data/a.png", "x");
    EXPECT_FALSE(a->is_unloaded());
    // The resource carries the path that was actually read, here the plain one and below the
    // localised one, not always the path asked for.
    EXPECT_EQ("data/a.png", a->path());
    EXPECT_EQ("x", a->extra());
    EXPECT_EQ(10u, a->memory_size());
    EXPECT_EQ((std::vector<std::string>{"data/en/a.png", "data/a.png"}), loader->calls());

    // The language folder has b.png: its resource is used and the plain path is never read.
    const auto b = registry.load("kite::image", "data/b.png", "");
    EXPECT_EQ("data/en/b.png", b->path());
    EXPECT_EQ(0, loader->call_count("data/b.png"));
}

TEST(ResourceRegistry, UnchangedPathIsLoadedOnceAndMayStayUnloaded)
{
    for (const bool with_localizer : {false, true}) {
        SCOPED_TRACE(with_localizer);
        auto loader = boost::make_shared<FakeLoader>();
        ResourceManager registry;
        registry.register_loader("kite::image", loader);
        if (with_localizer)
            registry.set_path_localizer(new SameLocalizer);
        const auto missing = registry.do_load("kite::image", "data/missing.png", "");
        ASSERT_TRUE(missing);
        EXPECT_TRUE(missing->is_unloaded());
        // When both paths are equal, a second try could only fail again, so the loader is asked
        // once. The caller gets an unloaded object, not a null pointer.
        EXPECT_EQ(1, loader->call_count("data/missing.png"));
        EXPECT_EQ(1u, loader->calls().size());
    }
}

TEST(ResourceRegistry, SecondLoaderReplacesTheFirst)
{
    ResourceManager registry;
    auto first = boost::make_shared<FakeLoader>();
    auto second = boost::make_shared<FakeLoader>();
    // A weak pointer watches the loader without keeping it alive, so expired() tells when the
    // registry has let go.
    const boost::weak_ptr<FakeLoader> first_alive = first;
    registry.register_loader("kite::image", first);
    registry.register_loader("kite::font", boost::make_shared<FakeLoader>());
    first.reset();
    // The registry's own reference keeps the loader alive, and registering a different type has
    // not touched it.
    EXPECT_FALSE(first_alive.expired());

    registry.register_loader("kite::image", second);
    EXPECT_TRUE(first_alive.expired());
    registry.do_load("kite::image", "data/a.png", "");
    EXPECT_EQ(1, second->call_count("data/a.png"));

    // A replaced loader that someone else holds lives on, but is no longer asked.
    auto third = boost::make_shared<FakeLoader>();
    registry.register_loader("kite::image", third);
    registry.do_load("kite::image", "data/a.png", "");
    EXPECT_EQ(1, second->call_count("data/a.png"));
    EXPECT_EQ(1, third->call_count("data/a.png"));
}

TEST(ResourceRegistry, LocalizerIsOwnedAndKeptWhenInstalledAgain)
{
    // Declared outside the block because the second flag is set when the registry is destroyed at
    // the block's end.
    bool first_deleted = false;
    bool second_deleted = false;
    {
        auto loader = boost::make_shared<FakeLoader>();
        ResourceManager registry;
        registry.register_loader("kite::image", loader);
        auto* first = new LanguageLocalizer(&first_deleted);
        registry.set_path_localizer(first);
        // Installing the current pointer again must not delete it, or the registry would be left
        // with a dangling pointer. The call count afterwards shows that it is still in use.
        registry.set_path_localizer(first);
        EXPECT_FALSE(first_deleted);
        registry.do_load("kite::image", "data/a.png", "");
        EXPECT_EQ(1, first->calls);

        registry.set_path_localizer(new LanguageLocalizer(&second_deleted));
        EXPECT_TRUE(first_deleted);
        EXPECT_FALSE(second_deleted);
    }
    EXPECT_TRUE(second_deleted);
}

TEST(ResourceRegistry, UnknownTypeThrowsAStandardException)
{
    ResourceManager registry;
    registry.register_loader("kite::image", boost::make_shared<FakeLoader>());
    try {
        registry.load("foo", "data/a.png", "");
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        // The message is compared exactly; the type follows the text with no space between.
        EXPECT_STREQ("no loader for typefoo", e.what());
    }
    // Type keys compare exactly.
    EXPECT_THROW(registry.do_load("Kite::Image", "data/a.png", ""), std::runtime_error);
}

TEST(ResourceRegistry, ListenersRunInRegistrationOrder)
{
    Resource resource("data/a.png", "");
    std::vector<int> order;
    const int a = resource.add_reload_listener([&] { order.push_back(1); });
    resource.add_reload_listener([&] { order.push_back(2); });
    resource.add_reload_listener([&] { order.push_back(3); });
    // Listeners are removed by the number add_reload_listener returned; the remaining ones keep
    // their order.
    resource.remove_reload_listener(a);
    resource.notify_listeners();
    EXPECT_EQ((std::vector<int>{2, 3}), order);

    // An empty function is accepted here, and the error surfaces when the listeners are run.
    resource.add_reload_listener(boost::function<void()>());
    EXPECT_THROW(resource.notify_listeners(), boost::bad_function_call);
}

} // namespace
} // namespace oxlin::resources
