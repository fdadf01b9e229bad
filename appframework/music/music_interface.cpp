// The music interface that plays nothing.
#include "appframework/music/music_interface.h"

namespace Kite {

void MusicInterface::SetVolume(double volume) { mVolume = volume; }
void MusicInterface::Update() {}
void MusicInterface::StopAllMusic() {}

} // namespace Kite
