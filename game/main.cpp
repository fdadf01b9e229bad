// The executable "brackenfold": the Windows entry of the game, called as the program starts.
#include "game/app/program.h"

// The module instance is the executable's, as Windows hands it to WinMain; its resources (the icon) are found by it.
int main() { return WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<LPSTR>(""), SW_SHOWNORMAL); }
