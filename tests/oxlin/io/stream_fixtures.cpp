/*
 * Supplies the sample classes, their factories and the byte builders from which the stream tests
 * make and check data. Node, Leaf and Holder load their fields in the order they save them, while
 * Skewed can be made to read a different amount. Nodes enter a shared live set on construction,
 * and Arena deletes whatever is left there.
 */
#include "tests/oxlin/io/stream_fixtures.h"

#include <cstdio>
#include <vector>

namespace streams_test {

using namespace oxlin;
using namespace oxlin::io;

namespace {
// The registrations every saved class needs, made before main as the program's own are.
Factory<Node, 2> node_factory(factory_name<Node>());
Factory<Leaf, 3> leaf_factory(factory_name<Leaf>());
Factory<Holder, 2> holder_factory(factory_name<Holder>());
Factory<Skewed, 2> skewed_factory(factory_name<Skewed>());
} // namespace

std::set<Node*>& Node::live()
{
    static std::set<Node*> nodes;
    return nodes;
}

Node::Node() { live().insert(this); }

Node::Node(std::string text, Node* next_node) : name(std::move(text)), next(next_node) { live().insert(this); }

// Leaves next alone, because chains may form a ring; the arena deletes each node by itself.
Node::~Node() { live().erase(this); }

void Node::save(OStream& stream) const
{
    write_chars(stream, name);
    stream.save_object(next, next ? type_name_of(*next) : "");
}

void Node::load(IStream& stream)
{
    read_string(stream, name);
    next = dynamic_cast<Node*>(stream.load_object());
}

void Leaf::save(OStream& stream) const { stream.write_pod(value); }

void Leaf::load(IStream& stream) { stream.read_pod(value); }

void Holder::save(OStream& stream) const
{
    first.save(stream);
    second.save(stream);
}

void Holder::load(IStream& stream)
{
    first.load(stream);
    second.load(stream);
}

int Skewed::extra = 0;

void Skewed::save(OStream& stream) const { stream.write_pod(std::uint32_t{7}).write_pod(std::uint32_t{8}); }

void Skewed::load(IStream& stream)
{
    std::uint32_t value = 0;
    // With extra at 0 the two reads match the 8 bytes saved; 4 gives three reads (12 bytes) and -4
    // gives one.
    const int reads = 2 + extra / 4;
    for (int i = 0; i < reads; ++i)
        stream.read_pod(value);
}

Arena::~Arena()
{
    // Works on a copy, since each delete erases the node from the live set and would invalidate
    // the iterator.
    std::vector<Node*> nodes(Node::live().begin(), Node::live().end());
    for (Node* node : nodes)
        delete node;
}

std::string u32(std::uint32_t value)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

std::string counted(const std::string& text) { return u32(static_cast<std::uint32_t>(text.size())) + text; }

std::string header(std::uint32_t flags) { return std::string("oxlin::io::Stream") + u32(flags); }

std::string pointer(std::uint32_t key) { return u32(0xFFFFFF01u) + u32(key) + u32(0); }

std::string new_name(const std::string& name) { return u32(0) + counted(name); }

std::string hex(const std::string& bytes)
{
    std::string text;
    // Room for two digits, a space and the terminating null.
    char piece[4];
    for (unsigned char c : bytes) {
        std::snprintf(piece, sizeof piece, "%02X ", c);
        text += piece;
    }
    return text;
}

} // namespace streams_test
