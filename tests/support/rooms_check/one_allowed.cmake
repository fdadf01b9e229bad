# The room check's fixture: one line of low -> high allowed, where the fixture holds two.
ox_room_exception(low high 1 "the fixture's one allowed line")
