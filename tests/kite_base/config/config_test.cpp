/*
 * Checks how settings travel between XML text and typed values. A ConfigAttribute converts one
 * text to or from a number or bool, a Config keeps such attributes by section and key, and load
 * and save move a whole Config from and to a file. Value objects built on a Config register a path
 * with a default, which read_values puts in where the text is missing or cannot be converted. That
 * call therefore has to follow load, and typed reads that rely on the defaults have to follow it.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "kite_base/config/config.h"
#include "kite_base/config/demo_config.h"
#include "tests/oxlin/core/log_capture.h"
#include "tests/support/temp_dir.h"

namespace {

using oxlin::kite::Config;
using oxlin::kite::ConfigAttribute;

// The exact opening bytes of a saved file whose text fits windows-1251, including the CRLF line
// ends. Comparisons are made byte by byte, so a changed space here breaks them.
const std::string config_header = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<root>\r\n";

// Kind 0 converts to int, 1 to unsigned int and any other value to float. The result is the
// message of the domain_error, or "converted" when nothing was thrown, so a bad text that is
// accepted by mistake fails the comparison. Exceptions of other types are not caught and fail the
// calling test.
std::string conversion_error(const std::string& text, int kind)
{
    try {
        ConfigAttribute a(text);
        if (kind == 0)
            (void)static_cast<int>(a);
        else if (kind == 1)
            (void)static_cast<unsigned int>(a);
        else
            (void)static_cast<float>(a);
    } catch (const std::domain_error& e) {
        return e.what();
    }
    return "converted";
}

TEST(ConfigAttributeTest, Conversions)
{
    // Only the exact texts "true" and "1" count as true. Case matters, blanks are not skipped, and
    // any other text gives false instead of an exception.
    for (const char* yes : {"true", "1"})
        EXPECT_TRUE(static_cast<bool>(ConfigAttribute(yes))) << yes;
    for (const char* no : {"TRUE", "yes", "false", "0", "", " 1"})
        EXPECT_FALSE(static_cast<bool>(ConfigAttribute(no))) << no;

    EXPECT_EQ(static_cast<int>(ConfigAttribute("+12")), 12);
    EXPECT_EQ(static_cast<int>(ConfigAttribute("-2147483648")), INT_MIN);
    EXPECT_EQ(static_cast<int>(ConfigAttribute("2147483647")), INT_MAX);
    // The whole text has to be a decimal number: a lone sign, a leading blank or trailing
    // characters are errors. 2147483648 is INT_MAX + 1 and is refused rather than wrapped.
    for (const char* bad : {"12a", " 1", "", "+", "-", "2147483648", "1.0", "0x10"})
        EXPECT_EQ(conversion_error(bad, 0), "Cannot convert value to Int") << bad;

    // A single minus sign is accepted for unsigned values and wraps modulo 2^32, so -1 becomes
    // 4294967295. Values past the range, such as 4294967296, are still errors.
    EXPECT_EQ(static_cast<unsigned>(ConfigAttribute("-1")), 4294967295u);
    EXPECT_EQ(static_cast<unsigned>(ConfigAttribute("+4294967295")), 4294967295u);
    for (const char* bad : {"4294967296", "--1", "", "7 "})
        EXPECT_EQ(conversion_error(bad, 1), "Cannot convert value to UInt") << bad;

    EXPECT_EQ(static_cast<float>(ConfigAttribute("0.0320000015")), 0.032f);
    EXPECT_EQ(static_cast<float>(ConfigAttribute("+2.5")), 2.5f);
    EXPECT_EQ(static_cast<float>(ConfigAttribute("-1e3")), -1000.0f);
    EXPECT_TRUE(std::isinf(static_cast<float>(ConfigAttribute("-inf"))));
    // 1e99 is well formed but far above the largest float, about 3.4e38, so it is an error, while
    // a written "-inf" is accepted.
    for (const char* bad : {"1.5x", " 1", "", "abc", "1e99"})
        EXPECT_EQ(conversion_error(bad, 2), "Cannot convert value to float") << bad;
}

TEST(ConfigAttributeTest, ConversionFailuresAreReportedFromTheAttribute)
{
    struct Case {
        int kind;
        const char* function;
    };
    const Case cases[] = {{0, "oxlin::kite::ConfigAttribute::operator int"},
                          {1, "oxlin::kite::ConfigAttribute::operator unsigned int"},
                          {2, "oxlin::kite::ConfigAttribute::operator float"}};
    for (const Case& c : cases) {
        // Each case gets its own log tail, created before the failing conversion so that the
        // report is written while it exists.
        ox_test::DefaultLogTail log;
        // The returned message is ignored; only what the failure leaves in the log is checked.
        conversion_error("x", c.kind);
        const std::string text = log.text();
        const std::size_t at = text.find("src/oxlin/kite/ConfigAttribute(");
        ASSERT_NE(at, std::string::npos) << text;
        // The search starts at the source path found above, so the function name has to come after
        // it in the log.
        EXPECT_NE(text.find(std::string(") : ") + c.function + " : ", at), std::string::npos) << text;
    }
}

TEST(ConfigAttributeTest, TextForms)
{
    ConfigAttribute a;
    // Nine significant digits are enough to restore any float exactly, which is why 0.032f is not
    // written as 0.032. The conversion test above reads this same text back to 0.032f.
    EXPECT_EQ((a = 0.032f).text(), "0.0320000015");
    EXPECT_EQ((a = 1.0f).text(), "1");
    EXPECT_EQ((a = std::numeric_limits<float>::infinity()).text(), "inf");
    EXPECT_EQ((a = -std::numeric_limits<float>::infinity()).text(), "-inf");
    EXPECT_EQ((a = true).text(), "true");
    EXPECT_EQ((a = -7).text(), "-7");
    EXPECT_EQ((a = 4000000000u).text(), "4000000000");
}

TEST(ConfigTest, PathsAndTypedAccess)
{
    std::string section;
    std::string key;
    Config::split_path("options/@music_volume", section, key);
    EXPECT_EQ(section + "|" + key, "options|music_volume");
    // The split is made at "/@", so slashes between nested sections stay in the section part.
    Config::split_path("a/b/@c", section, key);
    EXPECT_EQ(section + "|" + key, "a/b|c");

    Config store;
    // A bool is written in two ways: setting a missing attribute creates it as "true" or "false",
    // while setting an existing one stores "1" or "0". Both forms read back the same. The defaults
    // passed to get_bool are the opposite of the stored values, so a default returned by mistake
    // would show.
    store.set_bool("s/@flag", false);
    EXPECT_EQ(store.find_attribute("s/@flag")->text(), "false");
    store.set_bool("s/@flag", false);
    EXPECT_EQ(store.find_attribute("s/@flag")->text(), "0");
    EXPECT_FALSE(store.get_bool("s/@flag", true));
    store.set_bool("s/@flag", true);
    EXPECT_EQ(store.find_attribute("s/@flag")->text(), "1");
    EXPECT_TRUE(store.get_bool("s/@flag", false));
    EXPECT_TRUE(store.get_bool("s/@missing", true));

    store.set_int("s/@n", 5);
    store.set_int("s/@n", -6);
    EXPECT_EQ(store.get_int("s/@n", 0), -6);
    EXPECT_EQ(store.get_int("t/@n", 42), 42);
    store.set_float("s/@f", 0.25f);
    EXPECT_EQ(store.get_float("s/@f", 0), 0.25f);

    // Adding a path twice keeps the first text, unlike the set calls above, which replace it.
    store.add_attribute("s/@dup", "first");
    store.add_attribute("s/@dup", "second");
    EXPECT_EQ(store.find_attribute("s/@dup")->text(), "first");
    // The default of get_int covers a missing attribute only. One that is present but malformed
    // throws, which is why read_values is needed to repair such entries.
    store.add_attribute("s/@bad", "12a");
    EXPECT_THROW(store.get_int("s/@bad", 0), std::domain_error);
    EXPECT_TRUE(store.contains("s/@bad"));
    EXPECT_FALSE(store.contains("S/@bad"));
}

class ConfigFileTest : public ::testing::Test {
protected:
    // Gives the full path that load and save take; dir.write and dir.read use names relative to
    // the same directory.
    std::string file(const std::string& name) const { return dir.str() + "/" + name; }
    ox_test::TempDir dir;
};

TEST_F(ConfigFileTest, LoadGathersSectionsFromElements)
{
    Config store;
    EXPECT_FALSE(store.load(file("missing.xml").c_str()));
    EXPECT_TRUE(store.sections().empty());

    // Attributes of the outermost element go under its own name, but that name is not part of the
    // paths below it: the nested section is options/deep, not settings/options/deep. The two
    // options elements share one section, and an element without attributes or children adds none.
    dir.write("c.xml", "<?xml version=\"1.0\"?>\n<settings top=\"1\">\n"
                       "  <options zeta=\"z\" alpha=\"a\" music_volume=\"30\"/>\n"
                       "  <options extra=\"e\"><deep x=\"1\"/></options>\n"
                       "  <empty/>\n"
                       "</settings>");
    ASSERT_TRUE(store.load(file("c.xml").c_str()));
    std::string listing;
    for (const auto& [name, entries] : store.sections()) {
        listing += name + ":";
        for (const auto& [key, value] : entries)
            listing += " " + key + "=" + value.text();
        listing += ";";
    }
    // Sections come out sorted by name. Keys are sorted within one element, but those of a later
    // element are appended, so extra stays behind zeta.
    EXPECT_EQ(listing, "options: alpha=a music_volume=30 zeta=z extra=e;options/deep: x=1;settings: top=1;");

    oxlin::kite::UserConfigValue<int> volume("options/@music_volume", 50, store);
    oxlin::kite::UserConfigValue<int> sound("options/@sound_volume", 100, store);
    // The loaded 30 is kept over the default 50, while sound_volume is missing from the file and
    // enters the store as 100.
    EXPECT_TRUE(store.read_values());
    EXPECT_EQ(store.get_int("options/@music_volume", 0), 30);
    EXPECT_EQ(store.get_int("options/@sound_volume", 0), 100);

    // A syntax error keeps the entries read before it.
    dir.write("broken.xml", "<root><a x=\"1\"/><b y=\"2\"></c><d z=\"3\"/></root>");
    // The wrong end tag </c> stops the reading, yet load still returns true. The attributes of b
    // were taken at its start tag, before the error.
    ASSERT_TRUE(store.load(file("broken.xml").c_str()));
    EXPECT_TRUE(store.contains("a/@x"));
    EXPECT_TRUE(store.contains("b/@y"));
    EXPECT_FALSE(store.contains("d/@z"));
}

TEST_F(ConfigFileTest, SaveWritesTheExactLayout)
{
    Config store;
    // Set first but written last, because sections are saved in name order.
    store.set_bool("game/@use_patches", true);
    store.set_float("app/@dt", 0.032f);
    store.set_bool("app/@dt_fixed", false);
    store.set_int("debug/@level", 3);
    ASSERT_TRUE(store.save(file("out.xml").c_str()));
    EXPECT_EQ(dir.read("out.xml"), config_header + "  <app\r\n"
                                                   "    dt=\"0.0320000015\"\r\n"
                                                   "    dt_fixed=\"false\"/>\r\n"
                                                   "  <debug\r\n"
                                                   "    level=\"3\"/>\r\n"
                                                   "  <game\r\n"
                                                   "    use_patches=\"true\"/>\r\n"
                                                   "</root>\r\n");
    // Missing folders are not created by save; it returns false instead.
    EXPECT_FALSE(store.save(file("no/such/folder/out.xml").c_str()));
}

TEST_F(ConfigFileTest, SavedValuesAndNestedSectionsLoadBackTheSame)
{
    Config store;
    // Each part needs care in an attribute: "&lt;" would load back as "<" if its ampersand were
    // not escaped, and a raw line feed would be read as a space under XML rules. The last two
    // bytes are a Cyrillic letter in UTF-8, which windows-1251 can hold.
    const std::string tricky = "a&lt;b \"q\" <x> & 'p' line\nend \xD0\xB6";
    store.add_attribute("text/@value", tricky);
    store.add_attribute("text/@path", "data/");
    store.add_attribute("a/b/@deep", "1");
    store.add_attribute("a/@top", "2");
    store.add_attribute("a/b/c/@deeper", "3");
    // A blank or an equals sign cannot be part of an XML name, so these two entries are dropped on
    // saving while the rest of the file stays loadable.
    store.add_attribute("bad name/@x", "lost");
    store.add_attribute("text/@bad=key", "lost");
    ASSERT_TRUE(store.save(file("n.xml").c_str()));
    const std::string bytes = dir.read("n.xml");
    EXPECT_EQ(bytes.rfind(config_header, 0), 0u);
    EXPECT_NE(bytes.find("  <a\r\n    top=\"2\">\r\n    <b\r\n      deep=\"1\">\r\n      <c\r\n"), std::string::npos)
        << bytes;

    Config again;
    ASSERT_TRUE(again.load(file("n.xml").c_str()));
    EXPECT_EQ(again.find_attribute("text/@value")->text(), tricky);
    EXPECT_EQ(again.find_attribute("text/@path")->text(), "data/");
    EXPECT_EQ(again.get_int("a/b/@deep", 0), 1);
    EXPECT_EQ(again.get_int("a/@top", 0), 2);
    EXPECT_EQ(again.get_int("a/b/c/@deeper", 0), 3);
    // The four are text, a, a/b and a/b/c; the section with the blank in its name is gone.
    EXPECT_EQ(again.sections().size(), 4u);
    EXPECT_FALSE(again.contains("text/@bad=key"));

    // Text that windows-1251 cannot hold is saved as UTF-8 and survives as well.
    Config wide;
    // These three bytes are one CJK character, which makes save switch the whole file to UTF-8
    // with a byte order mark and a matching declaration.
    wide.add_attribute("s/@v", "\xE6\x97\xA5");
    ASSERT_TRUE(wide.save(file("w.xml").c_str()));
    EXPECT_EQ(dir.read("w.xml").rfind("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u);
    ASSERT_TRUE(again.load(file("w.xml").c_str()));
    EXPECT_EQ(again.find_attribute("s/@v")->text(), "\xE6\x97\xA5");
}

TEST_F(ConfigFileTest, MalformedValuesFallBackToTheirDefaults)
{
    Config store;
    oxlin::kite::UserConfigValue<int> volume("options/@music_volume", 50, store);
    oxlin::kite::ConfigValueReadOnly<bool> flag("app/@flag", true, store);
    oxlin::kite::DemoConfigValueReadOnly<float> dt("app/@dt", 0.032f, store);
    oxlin::kite::DemoConfigValueReadOnly<int> hover("app/@hover", -1, store);
    dir.write("bad.xml", "<root><options music_volume=\"abc\"/><app flag=\"yes\" dt=\"x\" hover=\"12\"/></root>");
    ASSERT_TRUE(store.load(file("bad.xml").c_str()));
    // Texts that fail to convert are replaced in the store by the default's text, so later typed
    // reads no longer throw. The valid hover value 12 is kept over its default of -1.
    EXPECT_TRUE(store.read_values());
    EXPECT_EQ(store.get_int("options/@music_volume", 0), 50);
    EXPECT_EQ(store.find_attribute("app/@dt")->text(), "0.0320000015");
    EXPECT_EQ(dt.get(), 0.032f);
    EXPECT_EQ(hover.get(), 12);
    // "yes" gives false, not the default true: a bool conversion never fails, so the fallback has
    // nothing to react to.
    EXPECT_FALSE(flag.get()); // any text reads as a bool
}

} // namespace
