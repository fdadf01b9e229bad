/*
 * Keeps two process-wide tables, one from registered names to factories and one from C++ types to
 * names, and uses them to copy objects by dynamic class. A factory links itself in through
 * register_name and unlinks itself in its destructor. clone_object goes from type to name to
 * factory, then has that factory copy into memory it allocated, while the current CloneContext
 * remembers which sources already have copies. The remaining functions rewrite names and convert
 * text between code pages.
 */
#include "oxlin/io/factory.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <optional>
#include <unordered_map>

#include "platform/win32.h"

namespace oxlin {

namespace {

// h = 5 * h + c over the signed bytes of the name.
struct NameHash {
    // "ab" gives 5 * 97 + 98 = 583. A negative byte wraps around in size_t, which amounts to
    // subtracting its magnitude.
    std::size_t operator()(const std::string& name) const
    {
        std::size_t h = 0;
        for (char c : name)
            h = 5 * h + static_cast<std::size_t>(static_cast<signed char>(c));
        return h;
    }
};

using NameTable = std::unordered_map<std::string, AbstractFactory*, NameHash>;

// Lives to the end of the process: factories are static objects, and the last of them may go after any other
// static object of the program.
NameTable& name_table()
{
    static NameTable* table = new NameTable;
    return *table;
}

struct TypeName {
    std::string name;
    bool primary;
};

std::unordered_map<std::type_index, TypeName>& type_table()
{
    static auto* table = new std::unordered_map<std::type_index, TypeName>;
    return *table;
}

const SourceLocation text_location{"..\\src\\oxlin\\AbstractFactory", 301, "oxlin::throw_factory_exception"};
const SourceLocation string_location{"..\\src\\oxlin\\AbstractFactory", 306, "oxlin::throw_factory_exception"};

// Innermost live context; the outer ones hang off it through previous_. Null while no clone is
// running.
CloneContext* current_clone_context = nullptr;

} // namespace

namespace factory_detail {
const char* const no_copy_text = "ox::Factory::uninitialized_copy(): The factory does not support this method.";
} // namespace factory_detail

// The pointer leads into the table's own string, so it must not be kept across a
// register_type_name call that replaces an alias with the primary name.
const char* type_name_of(const std::type_info& type)
{
    auto& table = type_table();
    auto it = table.find(std::type_index(type));
    return it == table.end() ? nullptr : it->second.name.c_str();
}

void register_type_name(const std::type_info& type, const char* name, bool primary)
{
    if (!name || !*name)
        return;
    auto& table = type_table();
    auto it = table.find(std::type_index(type));
    if (it == table.end())
        table.emplace(std::type_index(type), TypeName{name, primary});
    else if (primary && !it->second.primary)
        it->second = TypeName{name, true};
}

AbstractFactory::~AbstractFactory()
{
    // An empty name means the factory was never put into the table.
    if (name_.empty())
        return;
    NameTable& table = name_table();
    auto it = table.find(name_);
    if (it == table.end())
        return;
    // Walks the links rather than the factories, so that removing the head and removing a later
    // entry are the same assignment.
    AbstractFactory** link = &it->second;
    while (*link && *link != this)
        link = &(*link)->next_;
    if (*link)
        *link = next_;
    // An entry with a null head would still be listed by registered_names and would stop find
    // before it tries the shortened spelling.
    if (!it->second)
        table.erase(it);
}

io::Object* AbstractFactory::as_object(void*) { return nullptr; }

void* AbstractFactory::raw_data(void*, std::uint32_t) { return nullptr; }

const void* AbstractFactory::block_kind() const { return this; }

void AbstractFactory::register_name(const char* name)
{
    name_ = name ? name : "";
    if (name_.empty())
        return;
    // A name seen for the first time gets a null head here, which then ends the list as this
    // factory's next_.
    AbstractFactory*& head = name_table()[name_];
    next_ = head;
    head = this;
}

// The exact spelling wins. Otherwise "class graphics::Mesh" is looked up again as "class g::Mesh";
// the reverse is not tried, so a short spelling does not find a factory registered under the long
// one.
AbstractFactory* AbstractFactory::find(const std::string& name)
{
    if (name.empty())
        return nullptr;
    const NameTable& table = name_table();
    auto it = table.find(name);
    if (it != table.end())
        return it->second;
    std::string shortened = name;
    if (!shorten_namespace_names(shortened))
        return nullptr;
    it = table.find(shortened);
    return it == table.end() ? nullptr : it->second;
}

AbstractFactory* AbstractFactory::find(const char* name) { return name ? find(std::string(name)) : nullptr; }

std::vector<std::string> AbstractFactory::registered_names()
{
    std::vector<std::string> names;
    for (const auto& entry : name_table())
        names.push_back(entry.first);
    // The hash table has no useful order of its own; sorting makes the result independent of it.
    std::sort(names.begin(), names.end());
    return names;
}

FactoryExc::FactoryExc(const char* name, int code)
    : Exception(std::string("Factory<") + (name ? name : "") + "> not found"), name_(name ? name : ""), code_(code)
{
}

void throw_factory_exception(const char* name) { OX_THROW_AT(text_location, FactoryExc(name, 0)); }

void throw_factory_exception(const std::string& name) { OX_THROW_AT(string_location, FactoryExc(name.c_str(), 0)); }

bool shorten_namespace_names(std::string& name)
{
    static const char* const spellings[][2] = {
        {"windows::", "win::"},    {"graphics::", "g::"},   {"mathematics::", "math::"},
        {"scene_graph::", "sg::"}, {"direct3d::", "d3d::"},
    };
    std::string text = name;
    bool changed = false;
    for (const auto& spelling : spellings) {
        const std::size_t long_size = std::strlen(spelling[0]);
        const std::size_t short_size = std::strlen(spelling[1]);
        std::size_t at = 0;
        while ((at = text.find(spelling[0], at)) != std::string::npos) {
            text.replace(at, long_size, spelling[1]);
            // Continues behind the replacement, so the text just inserted is not searched again.
            at += short_size;
            changed = true;
        }
    }
    if (changed)
        name = text;
    return changed;
}

int to_narrow(const wchar_t* text, int count, std::string& out, unsigned code_page)
{
    if (!text || count <= 0)
        return -1;
    // With no output buffer the call only measures. The second call must then fill exactly that
    // size, or the conversion counts as failed and out keeps its old value.
    int size = WideCharToMultiByte(code_page, 0, text, count, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return -1;
    std::string result(static_cast<std::size_t>(size), '\0');
    int written = WideCharToMultiByte(code_page, 0, text, count, result.data(), size, nullptr, nullptr);
    if (written != size)
        return -1;
    out = std::move(result);
    return written;
}

int to_code_page(const wchar_t* text, std::string& out, unsigned code_page)
{
    if (!text)
        return -1;
    // The length leaves out the terminator, so an empty text has count 0 and answers -1 instead of
    // an empty result.
    return to_narrow(text, static_cast<int>(std::wcslen(text)), out, code_page);
}

// count is in bytes and the answer in wide characters, which can be fewer when the system's ANSI
// code page uses several bytes for one character.
int to_wide(const char* text, int count, std::wstring& out)
{
    if (!text || count <= 0)
        return -1;
    int size = MultiByteToWideChar(CP_ACP, 0, text, count, nullptr, 0);
    if (size <= 0)
        return -1;
    std::wstring result(static_cast<std::size_t>(size), L'\0');
    int written = MultiByteToWideChar(CP_ACP, 0, text, count, result.data(), size);
    if (written != size)
        return -1;
    out = std::move(result);
    return written;
}

// Contexts form a stack through previous_, so they must be destroyed in the reverse order of their
// construction.
CloneContext::CloneContext() : previous_(current_clone_context) { current_clone_context = this; }

CloneContext::~CloneContext() { current_clone_context = previous_; }

CloneContext* CloneContext::current() { return current_clone_context; }

// Null means either an unknown source or one whose copy failed, since clone_object stores null for
// the latter.
io::Object* CloneContext::find(const void* source) const
{
    auto it = copies_.find(source);
    return it == copies_.end() ? nullptr : it->second;
}

void CloneContext::insert(const void* source, io::Object* copy) { copies_[source] = copy; }

namespace factory_detail {

io::Object* clone_object(const void* whole, const std::type_info& type)
{
    // With A holding B and B leading back to A, cloning B's link to A ends here and gets the copy
    // of A, which may still be under construction.
    if (CloneContext* running = CloneContext::current())
        if (io::Object* copy = running->find(whole))
            return copy;
    const char* name = type_name_of(type);
    AbstractFactory* factory = name ? AbstractFactory::find(name) : nullptr;
    if (!factory)
        throw_factory_exception(name ? name : "");
    void* memory = factory->allocate();
    if (!memory)
        throw_factory_exception(factory->name());
    // The copy is known before it is built, so that parts of the source that lead back to it find it.
    io::Object* copy = factory->as_object(memory);
    if (!copy) {
        ::operator delete(memory);
        throw_factory_exception(factory->name());
    }
    // Declared at function level so that a temporary context outlives the copying below and serves
    // the nested clones made by it.
    std::optional<CloneContext> temporary_context;
    CloneContext* context = CloneContext::current();
    if (!context)
        context = &temporary_context.emplace();
    context->insert(whole, copy);
    try {
        factory->uninitialized_copy(memory, whole);
    } catch (...) {
        // Clears the mapping before the memory is freed; an enclosing context lives on and would
        // otherwise hand out a dangling copy.
        context->insert(whole, nullptr);
        ::operator delete(memory);
        throw;
    }
    return copy;
}

} // namespace factory_detail

} // namespace oxlin
