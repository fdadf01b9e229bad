// The configuration files of the framework application and the publisher document "./publisher/app.xml", which
// the program's folder holds as installed and which is only ever written under the per-user folder.
#include "oxlin_kite/app/app.h"

#include "appframework/pak/damaged_data.h"
#include "oxlin/core/log.h"
#include "oxlin/core/module_names.h"
#include "oxlin_kite/app/app_impl.h"
#include "oxlin_kite/app/app_paths.h"
#include "kite_base/config/skin_settings.h"
#include "kite_base/files/application_paths.h"
#include "kite_base/xml/xml_node_reader.h"
#include "kite_base/files/player_notices.h"
#include "oxlin/files/file_system.h"
#include "oxlin/utils/plain_names.h"
#include "platform/core/encoding.h"
#include "platform/files/paths.h"
#include "platform/module/program_folders.h"

namespace oxlin::kite {

namespace {

constexpr const char* publisher_document = "./publisher/app.xml";

// The attribute of the node at the path; when either is missing, the node is made as needed and given the default,
// which is then the answer.
std::string read_with_default(xml::XmlNodeReader& document, const std::string& path, const std::string& attribute,
                              const std::string& fallback)
{
    xml::NodePtr node = document.find_node(path);
    if (node) {
        if (const xml::Attribute* found = node->find_attribute(attribute))
            return platform::wide_to_utf8(found->value());
    } else {
        node = document.add_node(path);
    }
    node->set_attribute(attribute, platform::utf8_to_wide(fallback));
    return fallback;
}

} // namespace

ConfigFiles app_config_files(const std::string& executable, const std::string& base_name)
{
    ConfigFiles files;
    const std::size_t slash = executable.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? std::string() : executable.substr(0, slash + 1);
    std::string exe_base = slash == std::string::npos ? executable : executable.substr(slash + 1);
    if (const std::size_t dot = exe_base.rfind('.'); dot != std::string::npos)
        exe_base.erase(dot);
    if (!executable.empty()) {
        files.application = folder + "config/" + base_name + ".cfg.xml";
        files.installed_user = folder + "config/" + base_name + "_user.cfg.xml";
    } else {
        // Still two distinct files.
        files.application = "_oxlin.cfg.xml";
        files.installed_user = "_oxlin_user.cfg.xml";
    }
    const std::string user_base = !base_name.empty() ? base_name : !exe_base.empty() ? exe_base : "config";
    files.user = make_user_data_path("config/" + user_base + "_user.cfg.xml");
    return files;
}

ConfigFiles App::config_file_names() const
{
    if (!impl_->config_files) {
        PathBuffer module;
        get_module_file_name(module);
        // The shipped settings lie in the data folder, which is the executable's unless the program runs
        // installed; the user's file is named after the executable.
        std::string executable(module.view());
        if (const std::size_t slash = executable.find_last_of("/\\"); slash != std::string::npos)
            executable = platform::data_folder() + executable.substr(slash);
        impl_->config_files = app_config_files(executable, impl_->config_base);
    }
    return *impl_->config_files;
}

void App::read_publisher_settings()
{
    if (!skin_language().empty() && !impl_->publisher.empty())
        return;
    // The installed document is read where it lies; the defaults it lacks are written to the per-user copy, never
    // into the program's folder (which an installed game cannot write).
    const std::string written = platform::user_root() + "/" + mCompanyName + "/" + mProductName + "/publisher/app.xml";
    xml::XmlNodeReader document;
    const bool installed = pak_file_exists(publisher_document) && document.load(publisher_document);
    // The installed document is the game's data: one that is there but does not read whole would quietly give
    // another language or publisher folder (the player's profiles not found), so it stops the start instead.
    if (pak_file_exists(publisher_document) && (!installed || document.last_failure())) {
        const std::string message = Kite::damaged_document_message(
            publisher_document, installed ? document.last_failure().text : std::string("it cannot be opened"));
        error_log << message << std::endl;
        throw Kite::DamagedGameData(message);
    }
    if (!installed && (!path_exists(written) || !document.load(written)))
        document = xml::XmlNodeReader();
    bool completed = false;
    const auto value = [&](const char* attribute, const char* fallback) {
        xml::NodePtr node = document.find_node("app");
        if (node)
            if (const xml::Attribute* found = node->find_attribute(attribute))
                return platform::wide_to_utf8(found->value());
        completed = true;
        return read_with_default(document, "app", attribute, fallback);
    };
    if (skin_language().empty())
        set_skin_language(value("language", "en"));
    if (impl_->publisher.empty())
        impl_->publisher = value("publisher", "oxlinworks");
    // A publisher that names no folder would put the player's files at the top of the per-user folder or
    // outside it.
    if (!is_plain_name(impl_->publisher))
        impl_->publisher = "oxlinworks";
    if (completed && !path_exists(written)) {
        create_parent_directories(written.c_str());
        document.save(written);
    }
}

void App::load_config()
{
    read_publisher_settings();
    // One publisher for every per-user path: the folder named by "/publisher.xml" is where the profiles and the
    // downloaded patches go, so the options, the catalogue and the patches read at start-up must lie there too.
    const std::string folder = publisher_folder();
    set_path_postfix(mCompanyName + "/" + mProductName + "/" + (!folder.empty() ? folder : impl_->publisher));
    if (impl_->config_loaded)
        return;
    impl_->config_loaded = true;
    load_configuration(config_file_names());
    on_config_loaded();
}

} // namespace oxlin::kite
