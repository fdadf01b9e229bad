// The executable "brackenfold": the Windows entry of the game, called as the program starts.
#include "game/app/program.h"

int main() { return WinMain(nullptr, nullptr, const_cast<LPSTR>(""), SW_SHOWNORMAL); }
