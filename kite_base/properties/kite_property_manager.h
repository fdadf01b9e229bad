#pragma once
// The property manager of the framework's XML property files.
//
// Every element stands for a node path (element names joined by "/" from the document element); an element with
// attributes is a node whose attributes are its properties. Elements whose names end with "." are numbered per
// path: successive "wave." elements under "root/waves" are the nodes "root/waves/wave.00001", "wave.00002", ...
// A save goes to "<file>.tmp" first; only a complete file replaces the old one, which is kept as "<file>.bak".
#include <string>

#include "kite_base/properties/property_manager.h"

namespace oxlin::kite {

// The decimal of n with at least five digits, padded with "0".
std::string zero_padded_number(int n);

class KitePropertyManager : public properties::PropertyManager {
public:
    KitePropertyManager() = default;
    // Saves the file when it was modified (and is neither closed nor unnamed).
    ~KitePropertyManager() override;

protected:
    void read_file(const std::string& file_name) override;
    bool write_file(const std::string& file_name) override;

    // The file operations of the last step of a save.
    virtual bool move_file(const std::string& from, const std::string& to);
    virtual bool delete_file(const std::string& name);
};

} // namespace oxlin::kite
