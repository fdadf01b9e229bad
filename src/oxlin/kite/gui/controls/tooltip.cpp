/*
 * Ties the popup place to the tooltip's lifetime: destroying the tooltip calls remove_popup.
 */
#include "oxlin/kite/gui/controls/tooltip.h"

namespace oxlin::kite {

Tooltip::Tooltip(const std::string& path, const std::string& property_manager_id)
    : Control(path, property_manager_id)
{
}

Tooltip::~Tooltip() { remove_popup(); }

void Tooltip::on_hidden() {}

} // namespace oxlin::kite
