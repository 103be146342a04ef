// Makes the audio components and sound clips known.
#include "engine/audio/register_audio.h"

#include "engine/assets/registry.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"

namespace quill {

void RegisterAudio() {
    RegisterComponent<AudioSource>();
    RegisterComponent<AudioListener>();
    AssetLibrary::RegisterLoader<AudioClip>(LoadAudioClip);
}

}  // namespace quill
