#pragma once
// Reading an animation file: the body of the object stream that holds one animation, in every version written
// (file versions 0 to 7, object versions 0 to 7).
//
// Older versions lack fields that newer ones carry; those take defaults, and a few values are derived (the render
// type of an object before version 5). Objects before version 7 may be old sprites, whose frames were positions
// and scales of a per-object track; they are converted into frame records of the material's map driven by a
// texture switcher.
//
// Neither reader reports anything: a short or damaged file leaves the stream failed, and the loader refuses it. The
// object loop stops once the stream has failed, so a count from a damaged file makes no more objects than there
// are records.
#include "animation/file/animation.h"
#include "oxlin/io/stream.h"

namespace oxlin::kite::a3d {

// Empties the animation and reads one animation body into it.
io::IStream& read_animation(io::IStream& stream, Animation& animation);
// Resets the object and reads one object record into it.
io::IStream& read_object(io::IStream& stream, Object& object);

// Turns an old sprite into frame records of its map, from the position and scale keys of the legacy track. It
// runs only with a position track, a scale track with as many keys and a frame-coordinate controller on the map;
// otherwise the object stays as it is. False when it did not run.
bool convert_legacy_sprite(Object& object, const g::DiscreteTransformationController& legacy_track);

} // namespace oxlin::kite::a3d
