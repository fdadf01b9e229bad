/*
 * Reads and writes the XML form of a property manager's nodes. Reading walks the element tree once
 * and stores each element that has attributes as a node under its path. Writing goes the other
 * way: the path-sorted node map is rebuilt as elements in a temporary file, which then takes the
 * real name. Both sides share the numbering of names ending in ".": the reader counts such
 * elements, the writer turns the five digits back into a position. The base class calls both
 * overrides from load and save, which look after the file handle and the modified flag.
 */
#include "kite_base/properties/kite_property_manager.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <utility>
#include <vector>

#include <boost/make_shared.hpp>

#include "oxlin/files/file_system.h"
#include "kite_base/xml/pugi_xml_node_reader.h"
#include "oxlin/core/log.h"
#include "platform/win32.h"

namespace oxlin::kite {

namespace {

LogChannel property_file_error_log("properties", log_error, 0);

bool ends_with_dot(const std::string& text) { return !text.empty() && text.back() == '.'; }

// "wave.00003" is written as the third element named "wave.": the XPath step "wave.[3]". Only five digits after
// the last "." make a numbered segment, and never the number 0, which no element could take.
bool numbered_step(const std::string& segment, std::string& step)
{
    const std::size_t dot = segment.rfind('.');
    if (dot == std::string::npos || segment.size() - dot - 1 != 5)
        return false;
    int n = 0;
    for (std::size_t i = dot + 1; i < segment.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(segment[i])))
            return false;
        // At most five digits get here, so n stays below 100000 and cannot overflow.
        n = n * 10 + (segment[i] - '0');
    }
    if (n == 0)
        return false;
    step = segment.substr(0, dot + 1) + "[" + std::to_string(n) + "]";
    return true;
}

} // namespace

std::string zero_padded_number(int n)
{
    char text[32];
    // The width is a minimum: 7 gives "00007", while 123456 is printed whole.
    std::snprintf(text, sizeof text, "%05d", n);
    return text;
}

KitePropertyManager::~KitePropertyManager()
{
    // The save has to happen in this destructor: in the base destructor the call to write_file
    // would reach the base version, which writes nothing. An exception must not leave a
    // destructor, so a failure is only logged.
    try {
        save();
    } catch (const std::exception& e) {
        property_file_error_log << "Properties of \"" << file_name() << "\" not saved: " << e.what() << std::endl;
    }
}

void KitePropertyManager::read_file(const std::string& file_name)
{
    if (file_name.empty())
        return;
    xml::PugiXmlNodeReader reader;
    reader.load(file_name);

    // Document order, depth first; iterative, so that deep nesting cannot exhaust the stack. One path buffer
    // serves the whole walk: in this order everything visited between an element's parent and the element lies
    // below the parent, so the parent's path is still the buffer's beginning.
    std::map<std::string, int> counters;
    std::vector<std::pair<pugi::xml_node, std::size_t>> pending; // element, length of its parent's path
    auto push_children = [&pending](const pugi::xml_node& parent, std::size_t parent_length) {
        const std::size_t first = pending.size();
        for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling())
            if (child.type() == pugi::node_element)
                pending.emplace_back(child, parent_length);
        // Only the children just added are reversed. pop_back then takes the first child first,
        // and its whole subtree before its next sibling, which the numbering below depends on.
        std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(first), pending.end());
    };
    std::string path;
    push_children(reader.root(), 0);
    while (!pending.empty()) {
        const auto [element, parent_length] = pending.back();
        pending.pop_back();
        // Cuts the buffer back to the parent: after "root/waves/wave.00001", a sibling with parent
        // length 10 starts again from "root/waves".
        path.resize(parent_length);
        if (parent_length)
            path += '/';
        path += element.name();
        // The counter's key is the path before the number is added, such as "root/waves/wave.", so
        // counting starts at 1 under each parent path. An element without attributes makes no node
        // but still uses up a number.
        if (ends_with_dot(path))
            path += zero_padded_number(++counters[path]);
        // When a path without a number repeats, the first element with attributes wins; the
        // attributes of later ones are ignored, though their children are still visited.
        if (element.first_attribute() && !find_node(path)) {
            properties::Properties* node = create_node(path);
            for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute())
                node->add_property(boost::make_shared<properties::Property>(a.name(), a.value()));
        }
        push_children(element, path.size());
    }
}

bool KitePropertyManager::write_file(const std::string& file_name)
{
    const DWORD attributes = GetFileAttributesA(file_name.c_str());
    // The old file becomes the backup and takes its attributes along. DeleteFileA refuses
    // read-only files, so with the bit left set the next save could not remove that backup.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesA(file_name.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    const std::string backup = file_name + ".bak";
    const std::string temporary = file_name + ".tmp";
    delete_file(temporary);
    create_parent_directories(file_name.c_str());

    bool written = false;
    try {
        xml::PugiXmlNodeReader document;
        // The map is sorted by path, and zero padding puts "wave.00002" before "wave.00010", so
        // numbered elements are asked for in rising order.
        for (const auto& [path, node] : nodes()) {
            if (node->properties_in_order().empty())
                continue;
            std::vector<std::string> segments;
            std::size_t start = 0;
            bool has_empty = false;
            // Splits at each "/". "a//b" gives "a", "" and "b"; a path with an empty segment is
            // skipped, as no element can have an empty name.
            for (;;) {
                const std::size_t slash = path.find('/', start);
                segments.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
                has_empty = has_empty || segments.back().empty();
                if (slash == std::string::npos)
                    break;
                start = slash + 1;
            }
            if (has_empty)
                continue;
            bool numbered = false;
            std::string joined;
            // One numbered segment is enough to send the whole path through the XPath form:
            // "root/waves/wave.00003" becomes "root/waves/wave.[3]".
            for (const std::string& segment : segments) {
                std::string step;
                if (numbered_step(segment, step))
                    numbered = true;
                else
                    step = segment;
                joined += joined.empty() ? step : "/" + step;
            }
            pugi::xml_node element = numbered ? document.select_or_create_node(joined) : document.make_node(joined);
            if (!element)
                continue;
            for (const properties::Property* property : node->properties_in_order())
                if (!property->no_save())
                    element.append_attribute(property->name().c_str()).set_value(property->value().c_str());
        }
        written = document.save(temporary);
    } catch (const std::exception& e) {
        property_file_error_log << "Writing \"" << temporary << "\" failed: " << e.what() << std::endl;
        written = false;
    }

    bool replaced = false;
    if (written) {
        // MoveFileA does not overwrite, so the order matters: the old backup goes, the current
        // file takes its name, and only then is the real name free for the temporary file. On a
        // first save there is nothing to back up and had_file is false.
        delete_file(backup);
        const bool had_file = move_file(file_name, backup);
        replaced = move_file(temporary, file_name);
        // The new file could not take the name: the old one goes back, so that a failed save loses nothing.
        if (!replaced && had_file)
            move_file(backup, file_name);
    }
    if (!replaced) {
        delete_file(temporary);
        MessageBoxA(nullptr, ("Properties was not saved: " + file_name).c_str(), "Error", MB_ICONINFORMATION);
    }
    // On false, PropertyManager::save sets the modified flag again, so a later save tries once
    // more.
    return replaced;
}

bool KitePropertyManager::move_file(const std::string& from, const std::string& to)
{
    create_parent_directories(to.c_str());
    return MoveFileA(from.c_str(), to.c_str()) != FALSE;
}

bool KitePropertyManager::delete_file(const std::string& name) { return DeleteFileA(name.c_str()) != FALSE; }

} // namespace oxlin::kite
