// Sound holders and sound resources.
#include "oxlin_kite/sound/sound_resource.h"

#include "oxlin_kite/sound/sound_api.h"

namespace oxlin::kite {

// Ties a counted sound source to the lifetime of a shared holder. ResourceSound loads the source
// and gives it to its Sound, and the last owner of that Sound releases it, which may happen after
// the resource itself is gone.
Sound::~Sound() { release_sound_source(id_); }

void Sound::reset(int id)
{
    release_sound_source(id_);
    id_ = id;
}

ResourceSound::ResourceSound(const std::string& path, const std::string& extra)
    : oxlin::resources::Resource(path, extra), sound_(new Sound(-1))
{
    // The empty holder exists before the load, so the new reference passes straight to an owner;
    // reset's release of -1 does nothing.
    sound_->reset(load_sound_source(path, false));
}

ResourceSound::~ResourceSound() = default;

std::uint32_t ResourceSound::memory_size() const
{
    return static_cast<std::uint32_t>(sound_data_size(sound_ ? sound_->id() : -1));
}

bool ResourceSound::is_unloaded() const { return !sound_ || sound_->id() == -1; }

// The resource's own pointer accounts for a use count of 1, so 2 or more means someone outside
// holds the sound.
bool ResourceSound::is_in_use() const { return !sound_ || sound_.use_count() > 1; }

void ResourceSound::refresh() {}

boost::shared_ptr<oxlin::resources::Resource> ResourceSoundLoader::load(const std::string& path,
                                                                        const std::string& extra)
{
    return boost::shared_ptr<oxlin::resources::Resource>(new ResourceSound(path, extra));
}

} // namespace oxlin::kite
