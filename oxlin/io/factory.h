#pragma once
// Factories that create, copy and dispose the objects of one class, found by the class's name.
//
// A class's name is the text the Windows compiler gives for it ("class oxlin::brackenfold::Vegetation",
// "struct ...", templates spelled as that compiler spells them, "> >" between nested closing brackets). Saved
// files carry these texts, so they are written out per class and never taken from this compiler:
//
//     OX_FACTORY_NAME(oxlin::brackenfold::Vegetation, "class oxlin::brackenfold::Vegetation")
//     static oxlin::Factory<oxlin::brackenfold::Vegetation, 2> vegetation_factory(
//         oxlin::factory_name<oxlin::brackenfold::Vegetation>());
//
// A factory registered under a name also teaches the name of its class to type_name_of, which the object
// writers use to name an object by its dynamic class.
#include <cstdint>
#include <map>
#include <new>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "oxlin/core/exception.h"
#include "oxlin/io/object.h"

namespace oxlin {

// The name of a class, given per class by OX_FACTORY_NAME. A class without one cannot be named.
template <class T>
struct FactoryName;

template <class T>
const char* factory_name()
{
    return FactoryName<T>::value;
}

template <class T>
concept HasFactoryName = requires
{
    FactoryName<T>::value;
};

// Use at global scope.
#define OX_FACTORY_NAME(Type, text)                                                                                    \
    template <>                                                                                                        \
    struct oxlin::FactoryName<Type> {                                                                                  \
        static constexpr const char* value = text;                                                                     \
    };

// The name of an object's dynamic class as the factories know it; null when no factory taught it.
const char* type_name_of(const std::type_info& type);
template <class T>
const char* type_name_of(const T& object)
{
    return type_name_of(typeid(object));
}

// Teaches type_name_of the name of a class. The first name given for a class stays, except that the name of the
// class's OX_FACTORY_NAME (primary) replaces an earlier alias.
void register_type_name(const std::type_info& type, const char* name, bool primary);

class AbstractFactory {
public:
    AbstractFactory() = default;
    AbstractFactory(const AbstractFactory&) = delete;
    AbstractFactory& operator=(const AbstractFactory&) = delete;
    // A named factory leaves its name's list; the name goes when its list becomes empty.
    virtual ~AbstractFactory();

    // Raw memory for one object.
    virtual void* allocate() = 0;
    // Destroys and frees an object made by this factory.
    virtual void dispose_obj(void* object) = 0;
    // A new, default-constructed object.
    virtual void* create_obj() = 0;
    // Copy-constructs source into memory from allocate.
    virtual void uninitialized_copy(void* memory, const void* source) = 0;

    // What an object made by this factory is as an io::Object; null when it is none.
    virtual io::Object* as_object(void* object);
    // Where the bytes of a raw block of the given size go in a block made by this factory; null when such a
    // block cannot take that many bytes.
    virtual void* raw_data(void* block, std::uint32_t size);
    // Tells apart the kinds of raw blocks that one stream may hold.
    virtual const void* block_kind() const;

    // Stores the name and puts the factory at the head of the name's list. Once per factory.
    void register_name(const char* name);
    void register_name(const std::string& name) { register_name(name.c_str()); }
    const std::string& name() const { return name_; }

    // The newest factory of the name, else of its shortened spelling (shorten_namespace_names), else null.
    static AbstractFactory* find(const std::string& name);
    static AbstractFactory* find(const char* name);

    // Every registered name, sorted.
    static std::vector<std::string> registered_names();

private:
    std::string name_;
    AbstractFactory* next_ = nullptr;
};

// "Factory<name> not found".
class FactoryExc : public Exception {
public:
    FactoryExc(const char* name, int code);
    const std::string& name() const { return name_; }
    int code() const { return code_; }

private:
    std::string name_;
    int code_;
};

[[noreturn]] void throw_factory_exception(const char* name);
[[noreturn]] void throw_factory_exception(const std::string& name);

// Rewrites the long namespace spellings ("windows::", "graphics::", "mathematics::", "scene_graph::",
// "direct3d::") into the short ones; true when anything was replaced.
bool shorten_namespace_names(std::string& name);

// Code-page conversions; the output is assigned only on success. Answers the count, or -1.
int to_narrow(const wchar_t* text, int count, std::string& out, unsigned code_page);
int to_code_page(const wchar_t* text, std::string& out, unsigned code_page);
int to_wide(const char* text, int count, std::wstring& out);

namespace factory_detail {
extern const char* const no_copy_text;
} // namespace factory_detail

// The factory of a serialisable class: kind 2 cannot copy, kind 3 (graphics and animation classes) can.
template <class T, int Kind = 2>
class Factory : public AbstractFactory {
    static_assert(Kind == 2 || Kind == 3, "factories come in kinds 2 and 3");

public:
    Factory() = default;
    explicit Factory(const char* name)
    {
        register_name(name);
        bool primary = false;
        if constexpr (HasFactoryName<T>)
            primary = std::string(FactoryName<T>::value) == name;
        register_type_name(typeid(T), name, primary);
    }

    void* allocate() override { return ::operator new(sizeof(T)); }
    void dispose_obj(void* object) override { delete static_cast<T*>(object); }
    void* create_obj() override { return new T(); }
    void uninitialized_copy(void* memory, const void* source) override
    {
        if constexpr (Kind == 3)
            new (memory) T(*static_cast<const T*>(source));
        else
            throw_factory_exception(factory_detail::no_copy_text);
    }
    io::Object* as_object(void* object) override
    {
        if constexpr (std::is_base_of_v<io::Object, T>)
            return static_cast<T*>(object);
        else
            return nullptr;
    }
};

// A copy operation in progress: maps each source already copied to its copy, so that shared parts are copied
// once and cycles resolve. The first clone made while none is running makes a temporary one current.
class CloneContext {
public:
    CloneContext();
    ~CloneContext();
    CloneContext(const CloneContext&) = delete;
    CloneContext& operator=(const CloneContext&) = delete;

    static CloneContext* current();
    // The copy of a source (its most-derived address), or null.
    io::Object* find(const void* source) const;
    void insert(const void* source, io::Object* copy);

private:
    std::map<const void*, io::Object*> copies_;
    CloneContext* previous_;
};

namespace factory_detail {
// Copies the object at whole (most-derived address) of the given dynamic class through its factory.
io::Object* clone_object(const void* whole, const std::type_info& type);
} // namespace factory_detail

// A copy of source made by the factory of its dynamic class. Throws FactoryExc when there is no such factory,
// when it cannot allocate or copy, or when the copy is not a T.
template <class T>
T* clone(const T* source)
{
    static_assert(std::is_polymorphic_v<T>, "objects are cloned by their dynamic class");
    if (!source)
        return nullptr;
    io::Object* copy = factory_detail::clone_object(dynamic_cast<const void*>(source), typeid(*source));
    T* result = dynamic_cast<T*>(copy);
    if (!result)
        throw_factory_exception(type_name_of(*source) ? type_name_of(*source) : "");
    return result;
}

} // namespace oxlin
