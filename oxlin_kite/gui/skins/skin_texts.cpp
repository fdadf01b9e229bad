// The texts of a skin: elements and attributes of the language text document, an optional fallback document
// that fills what the language lacks, and the editor switch under which reading a missing text creates it.
#include <cwctype>
#include <memory>
#include <set>

#include "kite_base/config/config.h"
#include "kite_base/config/config_values.h"
#include "oxlin_kite/gui/skins/missing_lookups.h"
#include "oxlin_kite/gui/skins/skin.h"
#include "oxlin_kite/gui/skins/skin_testing.h"
#include "oxlin/utils/string_utils.h"

namespace oxlin::kite {

namespace {

// The one registration of the switch is the settings' own: a second would be a 25th value of the store.
using settings::create_path_in_language_xml;

// Decides which of the two storage forms a path addresses: "shop/@title" is the attribute title of
// element shop, while "shop/title" is the text inside an element.
bool is_attribute_path(const std::string& path) { return path.find("/@") != std::string::npos; }

// The recorded paths, or a null pointer while recording is off; that null is the switch which the
// readers test.
std::unique_ptr<std::set<std::string>>& text_reads()
{
    static std::unique_ptr<std::set<std::string>> reads;
    return reads;
}

// Looks at direct children only and stops at the first text or CDATA piece: for
// "<a>Hi<b/>there</a>" it finds "Hi". The result is a null node when there is none.
pugi::xml_node character_data(const pugi::xml_node& element)
{
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            return child;
    return pugi::xml_node();
}

// Moves both ends inwards as a half-open range: two spaces, "a b", a space and a line break (size
// 7) end with first 2 and last 5, giving "a b". For blank text first reaches last, so the result
// is empty.
std::wstring trimmed(const std::wstring& text)
{
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && std::iswspace(static_cast<wint_t>(text[first])))
        ++first;
    while (last > first && std::iswspace(static_cast<wint_t>(text[last - 1])))
        --last;
    return text.substr(first, last - first);
}

// An element without text gives an empty string, since a null pugixml node has an empty value.
std::wstring element_text(const pugi::xml_node& element)
{
    return trimmed(Kite::StringToWide(character_data(element).value()));
}

bool element_exists(const xml::PugiXmlNodeReader& document, const std::string& path)
{
    return static_cast<bool>(document.node(path));
}

bool attribute_exists_in(const xml::PugiXmlNodeReader& document, const std::string& path)
{
    std::wstring ignored;
    return document.read_attribute(Skin::element_path(path), Skin::attribute_name(path), ignored);
}

} // namespace

// Copies one text from the fallback into the language document when it is first needed. A text the
// language already has wins. The copy becomes part of texts_, so save_texts writes it out too.
void Skin::import_fallback_text(const std::string& path) const
{
    if (!fallback_)
        return;
    if (!is_attribute_path(path)) {
        const pugi::xml_node from = fallback_->node(path);
        if (element_exists(texts_, path) || !from)
            return;
        pugi::xml_node to = texts_.select_or_create_node(path);
        // Only the element's own text is taken over; its attributes and child elements are
        // imported when their own paths are asked for.
        if (to)
            to.append_child(pugi::node_pcdata).set_value(character_data(from).value());
        return;
    }
    std::wstring value;
    if (attribute_exists_in(texts_, path) ||
        !fallback_->read_attribute(element_path(path), attribute_name(path), value))
        return;
    texts_.write_attribute(element_path(path), attribute_name(path), value);
}

void testing::keep_text_reads(bool on)
{
    // Switching off discards the recorded paths; switching on again while already on keeps them.
    if (!on)
        text_reads().reset();
    else if (!text_reads())
        text_reads() = std::make_unique<std::set<std::string>>();
}

bool testing::text_was_read(const std::string& path) { return text_reads() && text_reads()->count(path) > 0; }

// Records the request, imports from the fallback, then looks in the language document. Only when
// that finds nothing does the editor switch decide between creating the text and answering the
// path itself.
std::wstring Skin::read_text(const std::string& path, const PlaceholderMap<wchar_t>* map) const
{
    // Recorded before the lookup, so a text that turns out to be missing counts as read as well.
    if (text_reads())
        text_reads()->insert(path);
    import_fallback_text(path);
    if (!is_attribute_path(path)) {
        if (const pugi::xml_node element = texts_.node(path)) {
            std::wstring text = element_text(element);
            // Placeholders are filled in the local copy; the document keeps its text with the
            // placeholders in it.
            if (map)
                map->apply(text);
            return text;
        }
        if (create_path_in_language_xml.get()) {
            set_text(path, std::wstring());
            if (const pugi::xml_node element = texts_.node(path))
                return element_text(element);
        }
        note_missing_lookup("text", path);
        return Kite::StringToWide(path);
    }
    std::wstring value;
    if (texts_.read_attribute(element_path(path), attribute_name(path), value)) {
        if (map)
            map->apply(value);
        return value;
    }
    if (create_path_in_language_xml.get()) {
        // For a missing "shop/@title" set_text stores the name in place of the empty text, so the
        // read below returns "title".
        set_text(path, std::wstring());
        if (texts_.read_attribute(element_path(path), attribute_name(path), value))
            return value;
    }
    note_missing_lookup("text", path);
    return Kite::StringToWide(path);
}

std::wstring Skin::get_text(const std::string& path) const { return read_text(path, nullptr); }

std::wstring Skin::get_formatted_text(const std::string& path, const PlaceholderMap<wchar_t>& map) const
{
    return read_text(path, &map);
}

// Asks both documents without importing, so a mere check leaves the language document unchanged.
bool Skin::text_exists(const std::string& path) const
{
    if (!is_attribute_path(path))
        return element_exists(texts_, path) || (fallback_ && element_exists(*fallback_, path));
    return attribute_exists_in(texts_, path) || (fallback_ && attribute_exists_in(*fallback_, path));
}

bool Skin::attribute_text_exists(const std::string& element, const std::string& attribute) const
{
    return text_exists(element + "/@" + attribute);
}

void Skin::set_text(const std::string& path, const std::wstring& text) const
{
    if (path.empty())
        return;
    const bool attribute = is_attribute_path(path);
    if (!text_exists(path)) {
        if (attribute) {
            const std::string name = attribute_name(path);
            if (name.empty())
                return;
            // The name stands in for an empty text only at creation; an attribute already in the
            // language document can be set to empty.
            texts_.write_attribute(element_path(path), name, text.empty() ? Kite::StringToWide(name) : text);
            return;
        }
        // Creates just the element; control falls through to the code below, which gives it its
        // text.
        texts_.select_or_create_node(path);
    }
    if (!attribute) {
        pugi::xml_node element = texts_.node(path);
        if (!element)
            return;
        // Reuses the first text piece, so child elements and attributes survive the change.
        pugi::xml_node data = character_data(element);
        if (!data)
            data = element.append_child(pugi::node_pcdata);
        data.set_value(Kite::WideToMultiByte(text).c_str());
        return;
    }
    // The code page is UTF-8 here, so every character survives.
    pugi::xml_node element = texts_.node(element_path(path));
    if (pugi::xml_attribute a = element.attribute(attribute_name(path).c_str()))
        a.set_value(Kite::WideToMultiByte(text).c_str());
}

void Skin::remove_text(const std::string& path)
{
    import_fallback_text(path);
    if (!is_attribute_path(path)) {
        // The whole element goes, with its attributes and children, not just its text.
        if (pugi::xml_node element = texts_.node(path))
            element.parent().remove_child(element);
        return;
    }
    remove_text_attribute(element_path(path), attribute_name(path));
}

void Skin::remove_text_attribute(const std::string& element, const std::string& attribute)
{
    if (pugi::xml_node node = texts_.node(element))
        node.remove_attribute(attribute.c_str());
}

void Skin::save_texts()
{
    if (saving_disabled_ || text_path_.empty())
        return;
    texts_.save(text_path_);
}

void Skin::set_fallback_text_document(const std::string& path)
{
    // The old fallback is dropped first, so it is gone even when the new document fails to load.
    fallback_.reset();
    fallback_text_path_.clear();
    if (path == text_path_)
        return;
    fallback_text_path_ = path;
    // Loaded into a local, so fallback_ is either null or a completely loaded document.
    auto document = std::make_unique<xml::PugiXmlNodeReader>();
    try {
        document->load(path);
    } catch (const std::exception&) {
        return;
    }
    fallback_ = std::move(document);
}

} // namespace oxlin::kite
