#pragma once
// Serialisable classes and byte helpers shared by the object-stream tests.
#include <gtest/gtest.h>

#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>

#include "oxlin/io/factory.h"
#include "oxlin/io/stream.h"
#include "oxlin/io/ref_ptr.h"

namespace streams_test {

// A graph node: a name and a pointer to another node (not owned; Arena frees every node).
class Node : public oxlin::io::Object {
public:
    Node();
    explicit Node(std::string text, Node* next_node = nullptr);
    ~Node() override;
    void save(oxlin::io::OStream& stream) const override;
    void load(oxlin::io::IStream& stream) override;

    std::string name;
    Node* next = nullptr;

    static std::set<Node*>& live();
};

// A copyable value object.
class Leaf : public oxlin::io::Object {
public:
    Leaf() = default;
    explicit Leaf(std::int32_t v) : value(v) {}
    void save(oxlin::io::OStream& stream) const override;
    void load(oxlin::io::IStream& stream) override;

    std::int32_t value = 0;
};

// Two counted holders.
class Holder : public oxlin::io::Object {
public:
    void save(oxlin::io::OStream& stream) const override;
    void load(oxlin::io::IStream& stream) override;

    oxlin::RefPtr<Leaf> first;
    oxlin::RefPtr<Leaf> second;
};

// A body that reads a different number of bytes than it wrote: extra > 0 reads more, < 0 fewer.
class Skewed : public oxlin::io::Object {
public:
    void save(oxlin::io::OStream& stream) const override;
    void load(oxlin::io::IStream& stream) override;

    static int extra;
};

// Frees every node left at the end of a test.
class Arena {
public:
    ~Arena();
};

// Little-endian u32 as bytes.
std::string u32(std::uint32_t value);
std::string counted(const std::string& text);
std::string header(std::uint32_t flags = 2);
// The object record start: marker, key, reserved word.
std::string pointer(std::uint32_t key);
// A new-name factory record of the default registry.
std::string new_name(const std::string& name);

std::string hex(const std::string& bytes);

// An input stream over bytes (the buffer lives in the object).
struct Input {
    explicit Input(const std::string& bytes) : buffer(bytes) { stream.init(&buffer); }
    std::stringbuf buffer;
    oxlin::io::IStream stream;
};

// An output stream over a string.
struct Output {
    Output() { stream.init(&buffer); }
    std::string bytes() const { return buffer.str(); }
    std::stringbuf buffer;
    oxlin::io::OStream stream;
};

} // namespace streams_test

OX_FACTORY_NAME(streams_test::Node, "class streams_test::Node")
OX_FACTORY_NAME(streams_test::Leaf, "class streams_test::Leaf")
OX_FACTORY_NAME(streams_test::Holder, "class streams_test::Holder")
OX_FACTORY_NAME(streams_test::Skewed, "class streams_test::Skewed")
