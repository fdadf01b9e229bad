#pragma once
// Shared pieces of the property tests: an updater that records what it is told, and a fixture with the common and
// the language property files registered in a scratch folder.
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "kite_base/properties/property_manager_selecter.h"
#include "kite_base/properties/value_updater.h"
#include "tests/support/temp_dir.h"

namespace properties_test {

class Recorder : public oxlin::properties::PropertyValueUpdaterBase {
public:
    void update(const std::string& value) override { values.push_back(value); }
    std::vector<std::string> values;
};

inline boost::shared_ptr<Recorder> recorder() { return boost::make_shared<Recorder>(); }

class SelecterTest : public ::testing::Test {
protected:
    void SetUp() override { oxlin::kite::set_property_manager_selecter(&selecter); }
    void TearDown() override { oxlin::kite::set_property_manager_selecter(nullptr); }

    // Registers the common and the language managers on these file contents ("" for no file).
    void register_files(const std::string& common_xml, const std::string& lang_xml)
    {
        common_file = (dir.path() / "xml" / "properties.xml").string();
        lang_file = (dir.path() / "xml" / "properties_en.xml").string();
        if (!common_xml.empty())
            dir.write("xml/properties.xml", common_xml);
        if (!lang_xml.empty())
            dir.write("xml/properties_en.xml", lang_xml);
        selecter.register_property_manager(oxlin::kite::common_property_manager_id, common_file);
        selecter.register_property_manager(oxlin::kite::lang_property_manager_id, lang_file);
    }

    oxlin::kite::KitePropertyManager& common() { return *oxlin::kite::common_properties(); }
    oxlin::kite::KitePropertyManager& lang() { return *oxlin::kite::lang_properties(); }

    ox_test::TempDir dir;
    std::string common_file;
    std::string lang_file;
    oxlin::kite::PropertyManagerSelecter selecter;
};

} // namespace properties_test
