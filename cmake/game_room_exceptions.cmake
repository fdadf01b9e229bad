# The includes inside game/ that may still run against the rooms' order (game/CMakeLists.txt), read by the room
# check (cmake/check_game_rooms.cmake, test build.rooms). None does now: a lower room that must reach a higher one
# owns an interface or a hook the higher one fills (ARCHITECTURE.md). Each entry: the including room, the room above
# it that it includes, the most such lines it may keep, and why. A new include against the order fails the check,
# and so does one more in a pair listed here; when a change removes some, lower the count (the check says so).
#   ox_room_exception(<from> <to> <most lines> <why>)
