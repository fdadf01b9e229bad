#include "game/screens/farm/field_control.h"

namespace oxlin::brackenfold {

FieldControl::FieldControl(kite::Control& parent, Vira* vira) : kite::Control(parent, std::string()), vira_(vira) {}

} // namespace oxlin::brackenfold
