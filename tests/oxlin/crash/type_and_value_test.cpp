/*
 * Checks how function parameters are turned into text for a crash report, and how a call stack is
 * written. The parameter tests build descriptions by hand, pointing them at local variables or
 * unreadable memory, and compare the declaration text and the list of values. The stack tests walk
 * the calling thread itself, then block the walker to see the timeout message.
 */
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <future>
#include <memory>
#include <sstream>
#include <string>

#include "oxlin/crash/crash_dump.h"
#include "oxlin/crash/crash_testing.h"
#include "oxlin/crash/type_and_value.h"
#include "oxlin/utils/math.h"

namespace {

using platform::debug::Parameter;
using platform::debug::TypeDescription;

// The address is where the variable lies, not what it holds, so for a pointer parameter the caller
// passes the address of the pointer. A null address marks the parameter as having no known
// location.
Parameter basic(const char* name, int code, int size, const void* address, int depth = 0)
{
    Parameter p;
    p.name = name;
    p.type.kind = TypeDescription::Kind::basic;
    p.type.basic_type = code;
    p.type.size = size;
    p.type.pointer_depth = depth;
    p.located = address != nullptr;
    p.address = reinterpret_cast<std::uint64_t>(address);
    return p;
}

Parameter user(const char* name, const char* full, const void* address, int depth = 0)
{
    Parameter p;
    p.name = name;
    p.type.kind = TypeDescription::Kind::user;
    p.type.full_name = full;
    p.type.pointer_depth = depth;
    p.located = true;
    p.address = reinterpret_cast<std::uint64_t>(address);
    return p;
}

std::vector<std::string> values_of(const Parameter& p) { return oxlin::TypeAndValue(p).values(); }

// An address that cannot be read: a page given back to the system.
const void* unmapped_page()
{
    // Mapping the page first yields a well-formed, non-null address, so the read fails for lack of
    // memory and not because of a null check.
    void* page = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    munmap(page, 4096);
    return page;
}

TEST(TypeAndValue, BasicTypeNames)
{
    // Codes without a name of their own, such as 4 and -1, fall back to "unknown_type" instead of
    // failing.
    const std::pair<int, const char*> table[] = {
        {0, "no_type"},  {1, "void"},         {2, "char"},         {3, "WCHAR"}, {6, "int"},
        {7, "UINT"},     {8, "float"},        {10, "bool"},        {13, "long"}, {14, "ULONG"},
        {31, "HRESULT"}, {4, "unknown_type"}, {-1, "unknown_type"}};
    for (const auto& [code, name] : table)
        EXPECT_STREQ(oxlin::basic_type_name(code), name) << code;
}

TEST(TypeAndValue, BasicValuesAtTheirSize)
{
    int i = -12;
    // The values are chosen to expose a wrong width or sign: read as a signed 32-bit number,
    // 4000000000 would print as -294967296, and -5000000000 doesn't fit in 32 bits at all.
    unsigned u = 4000000000u;
    long l = -5000000000L;
    unsigned long ul = 18000000000000000000ul;
    float f = 0.25f;
    double d = 1.5;
    bool b = true;
    char c = 'q';
    wchar_t w = L'\u00e9';
    short s = 3;
    EXPECT_EQ(values_of(basic("i", 6, 4, &i)), std::vector<std::string>{"-12"});
    EXPECT_EQ(values_of(basic("u", 7, 4, &u)), std::vector<std::string>{"4000000000"});
    EXPECT_EQ(values_of(basic("l", 13, 8, &l)), std::vector<std::string>{"-5000000000"});
    EXPECT_EQ(values_of(basic("ul", 14, 8, &ul)), std::vector<std::string>{"18000000000000000000"});
    EXPECT_EQ(values_of(basic("f", 8, 4, &f)), std::vector<std::string>{"0.25"});
    // Code 8 covers both floating types; the size of 4 or 8 decides how the bytes are read.
    EXPECT_EQ(values_of(basic("d", 8, 8, &d)), std::vector<std::string>{"1.5"});
    EXPECT_EQ(values_of(basic("b", 10, 1, &b)), std::vector<std::string>{"true"});
    EXPECT_EQ(values_of(basic("c", 2, 1, &c)), std::vector<std::string>{"'q'"});
    // A wide character prints as its number, 0xE9 being 233, unlike the quoted char above.
    EXPECT_EQ(values_of(basic("w", 3, 4, &w)), std::vector<std::string>{"233"});
    oxlin::TypeAndValue unknown(basic("s", platform::debug::bt_unknown, 2, &s));
    EXPECT_EQ(unknown.text(), "unknown_type s");
    EXPECT_TRUE(unknown.values().empty());
    // An unreadable location gives a "<bad ptr>" text, while an unknown location gives no value at
    // all.
    EXPECT_EQ(values_of(basic("gone", 6, 4, unmapped_page())), std::vector<std::string>{"<bad ptr>"});
    EXPECT_TRUE(values_of(basic("nowhere", 6, 4, nullptr)).empty()); // no location: no value
}

TEST(TypeAndValue, StringsAndPointers)
{
    const char* text = "boom";
    const wchar_t* wide = L"w\u00e9";
    const char* freed = static_cast<const char*>(unmapped_page());
    const char* null = nullptr;
    EXPECT_EQ(oxlin::TypeAndValue(basic("tag", 2, 1, &text, 1)).text(), "char* tag");
    // A char pointer yields one quoted string and no address, unlike the int pointer further down.
    EXPECT_EQ(values_of(basic("tag", 2, 1, &text, 1)), std::vector<std::string>{"\"boom\""});
    EXPECT_EQ(values_of(basic("wide", 3, 4, &wide, 1)), std::vector<std::string>{"\"w\xC3\xA9\""});
    // Here the pointer can be read but its target can't, which gives "<bad string>"; a null
    // pointer, or a pointer that can't itself be read, gives "<bad ptr>".
    EXPECT_EQ(values_of(basic("freed", 2, 1, &freed, 1)), std::vector<std::string>{"<bad string>"});
    EXPECT_EQ(values_of(basic("null", 2, 1, &null, 1)), std::vector<std::string>{"<bad ptr>"});
    EXPECT_EQ(values_of(basic("gone", 2, 1, unmapped_page(), 1)), std::vector<std::string>{"<bad ptr>"});

    int n = 9;
    int* p = &n;
    int** pp = &p;
    char pointer[32];
    // Eight digits is a minimum width: null becomes "0x00000000", and longer addresses keep their
    // full length.
    std::snprintf(pointer, sizeof pointer, "0x%08llX",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(p)));
    EXPECT_EQ(values_of(basic("p", 6, 4, &p, 1)), (std::vector<std::string>{pointer, "9"}));
    oxlin::TypeAndValue two(basic("pp", 6, 4, &pp, 2));
    EXPECT_EQ(two.text(), "int** pp");
    // Two levels still give two texts: the outer address and the inner pointer's address. The int
    // 9 at the end of the chain isn't listed.
    ASSERT_EQ(two.values().size(), 2u);
    EXPECT_EQ(two.values()[1], pointer); // the inner pointer's first text
    int* none = nullptr;
    EXPECT_EQ(values_of(basic("none", 6, 4, &none, 1)), (std::vector<std::string>{"0x00000000", "<bad ptr>"}));
}

TEST(TypeAndValue, UserTypes)
{
    oxlin::math::Vector3<int> vi(1, 2, 3);
    oxlin::math::Vector3<float> vf(0.5f, 1, -2);
    auto* where = &vi;
    oxlin::TypeAndValue v(user("where", "oxlin::math::Vector3<int>", &where, 1));
    EXPECT_EQ(v.text(), "Vector3I* where");
    ASSERT_EQ(v.values().size(), 2u);
    EXPECT_EQ(v.values()[1], "{1, 2, 3}");
    EXPECT_EQ(values_of(user("vf", "oxlin::math::Vector3<float>", &vf)), std::vector<std::string>{"{0.5, 1, -2}"});
    // The text is too long for the string's internal buffer, so the reader must follow the pointer
    // to the heap to get it.
    std::string s = "a longer text than the short buffer";
    oxlin::TypeAndValue str(
        user("s", "std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >", &s));
    EXPECT_EQ(str.text(), "string s");
    EXPECT_EQ(str.values(), std::vector<std::string>{"\"" + s + "\""});
    struct Other {
        int a;
    } other{1};
    // A user type the formatter doesn't know keeps its full name and has no values.
    oxlin::TypeAndValue o(user("o", "ns::Other", &other));
    EXPECT_EQ(o.text(), "ns::Other o");
    EXPECT_TRUE(o.values().empty());
    EXPECT_EQ(values_of(user("bad", "oxlin::math::Point3<int>", unmapped_page())),
              std::vector<std::string>{"<bad ptr>"});
    // With no kind set, the text is empty even though the parameter has a name. The crash log
    // shows such a parameter as an empty place in the argument list.
    Parameter array;
    array.name = "arr";
    EXPECT_EQ(oxlin::TypeAndValue(array).text(), "");
}

// Kept out of line so that it has a frame of its own, whose name the test looks for.
[[gnu::noinline]] std::string stack_of_this_test()
{
    std::ostringstream out;
    oxlin::write_call_stack(oxlin::StackWalkContext{}, out);
    return out.str();
}

TEST(CallStack, WalksTheCallingThread)
{
    const std::string stack = stack_of_this_test();
    EXPECT_EQ(stack.rfind("\nCallStack:\n\n", 0), 0u) << stack;
    EXPECT_NE(stack.find("stack_of_this_test();"), std::string::npos) << stack;
}

TEST(CallStack, AWalkerThatHangsIsAbandoned)
{
    auto release = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    // The hook holds its own copy of the future, so a walker that outlives the call still waits on
    // valid state. The ten-second limit ends the wait even if the release never comes.
    oxlin::testing::set_walk_hook([released] { released.wait_for(std::chrono::seconds(10)); });
    oxlin::testing::set_walk_timeout_ms(50);
    std::ostringstream out;
    oxlin::write_call_stack(oxlin::StackWalkContext{}, out);
    // The hook and timeout are shared settings, so they are put back before the result is checked
    // and later stack walks run normally.
    oxlin::testing::set_walk_hook(nullptr);
    oxlin::testing::set_walk_timeout_ms(5000);
    // Lets the abandoned walker finish now instead of waiting out its ten seconds.
    release->set_value();
    // The whole output is compared, so a timeout must leave only this message, with the limit of
    // 50 ms in it and no stack header or frames.
    EXPECT_EQ(out.str(), "\nCallStack - log timeout error ( 50 ms )\n");
}

} // namespace
