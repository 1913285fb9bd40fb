/*
 * Registers both identifier types with Qt's meta-type system at run time.
 */
#include "media/audio/audioplayertypes.h"

void registerAudioPlayerTypes() {
    qRegisterMetaType<AudioMsgUid>();
    qRegisterMetaType<SongMsgUid>();
}
