/*
 * Seeds a profile's user choices in the program INI from the default indices that the format INI
 * ships, and tells whether a profile was ever set up. StoreChoice routes the four vocabulary keys
 * to their translating writers and writes any other item verbatim.
 */
#include "profiles/ProfileDefaults.h"

namespace quorvia {

bool StoreChoice(TFormatProfileStore& store, int code, TChoiceKey key, const std::string& item)
{
    switch (key) {
    case TChoiceKey::ckVideoEncoder: return store.StoreVideoEncoder(code, item);
    case TChoiceKey::ckAudioEncoder: return store.StoreAudioEncoder(code, item);
    case TChoiceKey::ckChannel: return store.StoreChannel(code, item);
    case TChoiceKey::ckVolume: return store.StoreVolume(code, item);
    default: store.WritePara(code, ParaKeyName(key), item); return true;
    }
}

void StoreDefaultChoices(TFormatProfileStore& store, int code)
{
    for (TChoiceKey key : kAllChoiceKeys) {
        const TChoiceList list = store.ReadChoiceList(code, key);
        // A disabled or empty list writes nothing, so that key keeps whatever the program INI
        // held.
        if (!list.Enabled || list.Items.empty()) continue;
        const int index = store.DefaultIndex(code, key);
        // An index past the list, such as 3 for a three-item list, is skipped rather than clamped;
        // a false from StoreChoice for an unknown item is ignored as well.
        if (index < 0 || index >= static_cast<int>(list.Items.size())) continue;
        StoreChoice(store, code, key, list.Items[static_cast<size_t>(index)]);
    }
    // Letter box keeps the picture's shape; Full Screen stretches it.
    store.WritePara(code, "paraZoom", "lbox");
}

bool ProfileNeverSetUp(const TFormatProfileStore& store, int code)
{
    // Only the section's existence is tested, so any key written there, even paraZoom alone, marks
    // the profile as set up.
    return !store.SettingsIni().SectionExists(ProfileSection(code));
}

}  // namespace quorvia
