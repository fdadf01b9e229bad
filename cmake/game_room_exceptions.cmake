# The includes inside game/ that still run against the rooms' order (game/CMakeLists.txt), read by the room check
# (cmake/check_game_rooms.cmake, test build.rooms). Each entry: the including room, the room above it that it
# includes, the most such lines it may keep, and why. A new include against the order fails the check, and so does
# one more in a pair listed here; when a change removes some, lower the count (the check says so).
#   ox_room_exception(<from> <to> <most lines> <why>)

ox_room_exception(vira bugs 4
  "the farm holds its bugs and their waves (BugArriver) and runs their stages (vira_bugs.cpp)")
