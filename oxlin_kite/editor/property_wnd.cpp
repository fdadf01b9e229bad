/*
 * Connects the property managers to a window that lives in a separately loaded library. The bridge
 * loads the library on first use, hands the window its Impl as the callback and passes requests on
 * to the window. refresh() fills the callback's node list and holder counts from the managers and
 * subscribes to them; from then on their events update both and are forwarded to the window. The
 * list holds plain pointers to nodes the managers own, so a node has to leave it before it is
 * destroyed. The bridge therefore also hears of managers coming and going.
 */
#include "oxlin_kite/editor/property_wnd.h"

#include <algorithm>
#include <set>
#include <stdexcept>

#include "appframework/app/kite_app_base.h"
#include "kite_base/config/config_values.h"
#include "oxlin_kite/editor/editor_testing.h"
#include "oxlin_kite/editor/property_wnd_hints.h"
#include "oxlin_kite/editor/value_selecters.h"
#include "kite_base/properties/property_holder.h"
#include "kite_base/properties/property_manager_selecter.h"
#include "kite_base/properties/property_view.h"

namespace oxlin::kite {

namespace {

// Empty when there is no selecter, so the loops over the managers then do nothing.
std::vector<KitePropertyManager*> registered_managers()
{
    PropertyManagerSelecter* selecter = property_manager_selecter();
    return selecter ? selecter->managers_by_id() : std::vector<KitePropertyManager*>();
}

// The slash test keeps siblings apart: "menu/play" is under "menu", "menu2" is not.
bool is_under(const std::string& path, const std::string& root)
{
    return path == root ||
           (path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/');
}

} // namespace

// ---- the callback ----------------------------------------------------------------------------------------------

PropertyWndCallback::PropertyWndCallback() = default;

// The managers hold this object as a listener, so it must leave them before it is gone.
PropertyWndCallback::~PropertyWndCallback() { stop_listening(); }

int PropertyWndCallback::node_count() { return static_cast<int>(nodes_.size()); }

properties::Properties* PropertyWndCallback::node_at(unsigned index)
{
    // The index is unsigned, so a negative number passed in turns into a huge one and ends here
    // too.
    if (index >= nodes_.size())
        throw std::out_of_range("invalid vector<T> subscript");
    return nodes_[index];
}

bool PropertyWndCallback::has_holders(properties::Properties* node)
{
    // Looked up with find, as operator[] would add an entry for every node asked about.
    const auto at = holder_counts_.find(node);
    return at != holder_counts_.end() && at->second > 0;
}

bool PropertyWndCallback::saves_window_pos() { return settings::save_window_pos.get(); }

bool PropertyWndCallback::is_widescreen()
{
    Kite::KiteAppBase* app = Kite::GetKiteApp();
    return app && app->IsWidescreen();
}

properties::PropertyValueSelecter* PropertyWndCallback::value_selecter(const std::string& path, const std::string& name)
{
    PropertyValueSelecters* selecters = property_value_selecters();
    return selecters ? selecters->selecter(path, name).get() : nullptr;
}

properties::PropertyView* PropertyWndCallback::property_view(const std::string& path, const std::string& name)
{
    properties::PropertyViewHolder* views = properties::property_view_holder();
    return views ? views->view(path, name) : nullptr;
}

properties::PropertyWndInfoHolder* PropertyWndCallback::info_holder() { return properties::property_wnd_info_holder(); }

const prop_wnd::StyleValue* PropertyWndCallback::style(const std::string& name)
{
    properties::PropertyWndStyleHolder* styles = properties::property_wnd_style_holder();
    return styles ? styles->style(name) : nullptr;
}

const prop_wnd::StyleValue* PropertyWndCallback::sub_style(const std::string& name, const std::string& sub_name)
{
    properties::PropertyWndStyleHolder* styles = properties::property_wnd_style_holder();
    return styles ? styles->sub_style(name, sub_name) : nullptr;
}

void PropertyWndCallback::set_value(properties::Property* property, const std::string& value)
{
    if (property)
        property->set_value(value);
}

void PropertyWndCallback::copy_nodes(const char* from, const char* to)
{
    if (!from || !to)
        return;
    const std::string f = from;
    const std::string t = to;
    KitePropertyManager* lang = lang_properties();

    // Collected first: the copies add nodes to the list while they are made.
    std::vector<properties::Properties*> sources;
    properties::PropertyManager* target = nullptr;
    // One pass finds both the nodes to copy and the manager that takes those outside the language
    // file; the first match under the target path wins.
    for (properties::Properties* node : nodes_) {
        if (is_under(node->path(), f))
            sources.push_back(node);
        if (!target && node->path().compare(0, t.size(), t) == 0 && node->manager() != lang)
            target = node->manager();
    }

    for (properties::Properties* node : sources) {
        properties::PropertyManager* own = node->manager();
        // Language nodes stay in their own file. The others go to the manager found above, or back
        // to their own when none was found.
        properties::PropertyManager* destination = own == lang ? own : target;
        if (!destination)
            destination = own;
        if (!destination)
            continue;
        // Swaps the leading path: copying "a/b" to "c" turns "a/b" into "c" and "a/b/d" into
        // "c/d".
        const std::string path = t + node->path().substr(f.size());
        // The properties as they are now: a copy onto the node itself (a path copied to itself) adds none.
        std::vector<std::pair<std::string, std::string>> values;
        for (properties::Property* property : node->properties_in_order())
            values.emplace_back(property->name(), property->value());
        properties::PropertyHolder holder(destination, path);
        properties::Properties* copy = holder.properties();
        if (!copy)
            continue;
        // Properties the target already has are overwritten, and those it lacks are asked for
        // through the holder with the source's value as the default. What the target has beyond
        // the source's properties is not touched.
        for (const auto& [name, value] : values) {
            if (properties::Property* existing = copy->property(name))
                existing->set_value(value);
            else
                holder.get_string(name, value);
        }
    }
}

void PropertyWndCallback::remove_node(const char* path)
{
    if (!path)
        return;
    // An own copy, so the text stays valid even if the pointer leads into a node that is destroyed
    // below.
    const std::string p = path;
    // Done before the managers drop their nodes, because the comparison reads each node's path.
    // The match is exact: removing "menu" does not take "menu/play" out of the list here.
    nodes_.erase(
        std::remove_if(nodes_.begin(), nodes_.end(), [&](properties::Properties* node) { return node->path() == p; }),
        nodes_.end());
    // Every manager is asked, since the common and the language files can both have a node of this
    // path.
    for (KitePropertyManager* manager : registered_managers())
        manager->remove_node(p);
}

// The result points to a member that the next call clears and fills again, so a caller must copy
// what it wants to keep. With no query function set it is an empty list, not null.
std::vector<std::string>* PropertyWndCallback::query_strings(const std::string& key)
{
    strings_.clear();
    if (query_)
        query_(key, strings_);
    return &strings_;
}

void PropertyWndCallback::send_strings(const std::string& a, const std::string& b)
{
    if (send_)
        send_(a, b);
}

void PropertyWndCallback::save_all()
{
    for (KitePropertyManager* manager : registered_managers())
        manager->save();
}

void PropertyWndCallback::refresh()
{
    // Cleared first, so that a second refresh does not list nodes twice or double their counts.
    nodes_.clear();
    holder_counts_.clear();
    for (KitePropertyManager* manager : registered_managers()) {
        for (const auto& [path, node] : manager->nodes())
            nodes_.push_back(node.get());
        // Counted by node: two holders of the same node give it a count of 2, and it has holders
        // until both are gone.
        for (properties::PropertyHolder* holder : manager->holders())
            ++holder_counts_[holder->properties()];
        // This is the one place that subscribes: a manager registered later does not feed the list
        // until the next refresh.
        manager->add_listener(this);
    }
}

void PropertyWndCallback::on_added(properties::Properties* node)
{
    // The list changes before the window is told, so a window that reads it back while handling
    // the event sees the new state. on_removed keeps the same order.
    nodes_.push_back(node);
    if (window_)
        window_->node_added(node);
}

void PropertyWndCallback::on_removed(properties::Properties* node)
{
    nodes_.erase(std::remove(nodes_.begin(), nodes_.end(), node), nodes_.end());
    if (window_)
        window_->node_removed(node);
}

void PropertyWndCallback::on_changed(properties::Property* property)
{
    if (window_)
        window_->property_changed(property);
}

void PropertyWndCallback::on_holder_added(properties::PropertyHolder* holder)
{
    ++holder_counts_[holder->properties()];
    if (window_)
        window_->holder_added(holder);
}

void PropertyWndCallback::on_holder_removed(properties::PropertyHolder* holder)
{
    // A holder whose node was not counted is ignored, and the window is not told of it either.
    const auto at = holder_counts_.find(holder->properties());
    if (at == holder_counts_.end())
        return;
    // From 2 the count falls to 1 and the entry stays; from 1 it falls to 0 and the entry goes.
    if (--at->second <= 0)
        holder_counts_.erase(at);
    if (window_)
        window_->holder_removed(holder);
}

void PropertyWndCallback::set_extension_functions(QueryFunction query, SendFunction send)
{
    query_ = std::move(query);
    send_ = std::move(send);
}

void PropertyWndCallback::forget_manager(KitePropertyManager* manager)
{
    if (!manager)
        return;
    // First, so that nothing the manager does while it goes away calls back into this object.
    manager->remove_listener(this);
    // Only the manager's own nodes are read: a counted node may have gone long before.
    std::set<properties::Properties*> dying;
    for (const auto& [path, node] : manager->nodes())
        dying.insert(node.get());
    // Compares addresses without following them, for the list may hold pointers that can no longer
    // be read.
    nodes_.erase(std::remove_if(nodes_.begin(), nodes_.end(),
                                [&](properties::Properties* node) { return dying.count(node) != 0; }),
                 nodes_.end());
    // A stale entry would pass its count on to a new node that happened to get the same address.
    for (properties::Properties* node : dying)
        holder_counts_.erase(node);
}

void PropertyWndCallback::stop_listening()
{
    for (KitePropertyManager* manager : registered_managers())
        manager->remove_listener(this);
}

// ---- the bridge ------------------------------------------------------------------------------------------------

class PropertyWnd::Impl : public PropertyWndCallback {
public:
    using Handler = std::pair<QueryFunction, SendFunction>;

    // Asks the library anew at each call, and gives null both without a library and when the
    // library supplies no window. Callers therefore test this one result.
    prop_wnd::PropertyWndInterface* window_interface() { return entry ? entry() : nullptr; }

    HMODULE library = nullptr;
    prop_wnd::PropertyWndEntry entry = nullptr;
    // Written by show() and hide() alone, and just when there is a window.
    bool shown = false;
    // Means that a load was tried, not that it worked: after a failure it is true while library is
    // null.
    bool loaded = false;
    // Extension handlers by id; nothing in the program registers one.
    std::map<int, Handler> handlers;
    int next_id = 0;
};

namespace {

// The list passed to the window: the node, then the node of the same path in the other of the common and the
// language files.
prop_wnd::NodeList with_counterpart(properties::Properties* node)
{
    // A null node is passed on as a list with one null in it, not as an empty list.
    prop_wnd::NodeList nodes{node};
    if (!node)
        return nodes;
    KitePropertyManager* common = common_properties();
    // A common node is looked up in the language file, and a node of any other manager in the
    // common one.
    KitePropertyManager* other = node->manager() == common ? lang_properties() : common;
    if (other && other != node->manager())
        if (properties::Properties* counterpart = other->find_node(node->path()))
            nodes.push_back(counterpart);
    return nodes;
}

} // namespace

PropertyWnd::PropertyWnd() : impl_(std::make_unique<Impl>())
{
    // Both notices capture this, which is why the destructor takes them back before anything else.
    set_manager_registration_notices([this](KitePropertyManager* manager) { on_manager_registered(manager); },
                                     [this](KitePropertyManager* manager) { on_manager_unregistered(manager); });
}

PropertyWnd::~PropertyWnd()
{
    set_manager_registration_notices(nullptr, nullptr);
    if (impl_->library) {
        // The order matters: events stop going to the window, the window lets go of the callback,
        // and then its code is unloaded. After FreeLibrary neither the window nor the entry
        // function may be called, so the entry is cleared as well.
        impl_->set_window(nullptr);
        if (prop_wnd::PropertyWndInterface* window = impl_->window_interface())
            window->set_callback(nullptr);
        FreeLibrary(impl_->library);
        impl_->library = nullptr;
        impl_->entry = nullptr;
    }
    // Needed without a library too, as callback() lets others call refresh() and so subscribe the
    // object.
    impl_->stop_listening();
}

void PropertyWnd::load_library()
{
    Impl& impl = *impl_;
    if (impl.loaded)
        return;
    // Set before the attempt, so a missing library or entry function is not looked for again on
    // every call to this bridge.
    impl.loaded = true;
    impl.library = LoadLibraryA("property_wnd");
    if (!impl.library)
        return;
    impl.entry = reinterpret_cast<prop_wnd::PropertyWndEntry>(GetProcAddress(impl.library, "property_wnd_interface"));
    // The library stays loaded without its entry function; the destructor frees it.
    if (!impl.entry)
        return;
    prop_wnd::PropertyWndInterface* window = impl.entry();
    if (window)
        window->set_callback(&impl);
    impl.set_window(window);
    // The functions refer to impl and are stored inside it, so they cannot outlive it. Handlers
    // run in the order of their ids, and the query handlers all add to the same list of strings.
    impl.set_extension_functions(
        [&impl](const std::string& key, std::vector<std::string>& strings) {
            for (auto& [id, handler] : impl.handlers)
                if (handler.first)
                    handler.first(key, strings);
        },
        [&impl](const std::string& a, const std::string& b) {
            for (auto& [id, handler] : impl.handlers)
                if (handler.second)
                    handler.second(a, b);
        });
}

bool PropertyWnd::is_shown() const { return impl_->shown; }

// Asking loads the library if that has not been tried yet.
bool PropertyWnd::is_available()
{
    load_library();
    return impl_->window_interface() != nullptr;
}

void PropertyWnd::show()
{
    load_library();
    if (prop_wnd::PropertyWndInterface* window = impl_->window_interface()) {
        impl_->shown = true;
        // Before the window opens, so that it finds the current nodes when it reads the list.
        impl_->refresh();
        window->show();
    }
}

void PropertyWnd::hide()
{
    load_library();
    if (prop_wnd::PropertyWndInterface* window = impl_->window_interface()) {
        impl_->shown = false;
        window->hide();
    }
}

// Adds to the end of out without clearing it, so the answer tells of the window's selection and
// not of what out already held.
bool PropertyWnd::selection(std::list<properties::Properties*>& out)
{
    load_library();
    prop_wnd::PropertyWndInterface* window = impl_->window_interface();
    if (!window)
        return false;
    const prop_wnd::NodeVector* selected = window->selected_nodes();
    if (!selected)
        return false;
    out.insert(out.end(), selected->begin(), selected->end());
    return !selected->empty();
}

void PropertyWnd::select(properties::Properties* node)
{
    load_library();
    if (prop_wnd::PropertyWndInterface* window = impl_->window_interface())
        window->select_nodes(with_counterpart(node));
}

void PropertyWnd::add_to_selection(properties::Properties* node)
{
    load_library();
    if (prop_wnd::PropertyWndInterface* window = impl_->window_interface())
        window->add_to_selection(with_counterpart(node));
}

void PropertyWnd::offer(properties::Properties* node, int x, int y)
{
    load_library();
    if (prop_wnd::PropertyWndInterface* window = impl_->window_interface())
        window->offer_nodes(with_counterpart(node), x, y);
}

void PropertyWnd::clear_selection()
{
    load_library();
    if (prop_wnd::PropertyWndInterface* window = impl_->window_interface())
        window->clear_selection();
}

void PropertyWnd::on_manager_registered(KitePropertyManager* manager)
{
    // Unlike the operations above, this does not load the library: managers can register without
    // bringing the window in.
    if (!impl_->loaded)
        return;
    if (prop_wnd::PropertyWndInterface* window = impl_->window_interface())
        window->manager_registered(manager);
}

void PropertyWnd::on_manager_unregistered(KitePropertyManager* manager)
{
    // The manager's nodes die with it: none may stay in the list the window reads.
    impl_->forget_manager(manager);
    if (!impl_->loaded)
        return;
    if (prop_wnd::PropertyWndInterface* window = impl_->window_interface())
        window->manager_unregistered(manager);
}

PropertyWndCallback& PropertyWnd::callback() { return *impl_; }

namespace {
// Returns the pointer itself, not the bridge, so that it can be emptied and filled again.
std::unique_ptr<PropertyWnd>& the_property_wnd()
{
    static std::unique_ptr<PropertyWnd> bridge;
    return bridge;
}
} // namespace

PropertyWnd& property_wnd()
{
    if (!the_property_wnd())
        the_property_wnd() = std::make_unique<PropertyWnd>();
    return *the_property_wnd();
}

// References from property_wnd() are invalid afterwards. Without a bridge this does nothing.
void destroy_property_wnd() { the_property_wnd().reset(); }

} // namespace oxlin::kite

namespace oxlin::kite::testing {

// The new bridge starts with loaded false, which is what makes it try the library again.
void reset_property_wnd() { destroy_property_wnd(); }

} // namespace oxlin::kite::testing
