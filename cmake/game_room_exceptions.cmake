# The includes inside game/ that still run against the rooms' order (game/CMakeLists.txt), read by the room check
# (cmake/check_game_rooms.cmake, test build.rooms). Each entry: the including room, the room above it that it
# includes, the most such lines it may keep, and why. A new include against the order fails the check, and so does
# one more in a pair listed here; when a change removes some, lower the count (the check says so).
#   ox_room_exception(<from> <to> <most lines> <why>)

ox_room_exception(items vira 3
  "a product and water ask the current farm for their room (Vira's capacities), and the inventory's saved form gives \
the items it reads to the game's prototypes (ItemCreator, which makes every kind, the farm's too)")
ox_room_exception(items session 4
  "an item asks its game (Game) for the inventory it lies in and the current farm, a weapon becomes the game's, and \
the inventory's saved form reaches the game's prototypes")
ox_room_exception(vira session 13
  "the farm and what stands on it report to their game (Game: money, experience, events, the inventory, the player's \
flags) and read its skills, and the farm has the session save the game")
ox_room_exception(vira bugs 4
  "the farm holds its bugs and their waves (BugArriver) and runs their stages (vira_bugs.cpp)")
ox_room_exception(vira helper 2
  "the farm holds its helper and moves it with the day")
ox_room_exception(towns session 2
  "the quests read and change the game (Game) that holds them")
