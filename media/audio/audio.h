#pragma once

// The process-wide audio output: the OpenAL playback device and context, the audio player
// and the voice recorder, and the built-in notification sound. All of it is set up by
// audioInit() and torn down by audioFinish(), on the user-interface thread.

#include "core/types.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <QString>

#include <mutex>

class AudioPlayer;
class AudioCapture;

// Opens the output and creates the player and the recorder; safe to call again (a second
// call only creates what is missing). Success shows in cHasAudioPlayer().
void audioInit();
// Deletes the player and the recorder, releases the notification sound, closes the device
// and clears both availability flags. Safe when nothing is open.
void audioFinish();
// Plays the notification sound once and ducks all other playback while it sounds. Does
// nothing without a player.
void audioPlayNotify();

// The process-wide player and recorder; null before audioInit() and after audioFinish().
AudioPlayer *audioPlayer();
AudioCapture *audioCapture();

// The lock of the player's playback slots, shared with its fader and loader threads. A
// standard mutex: ThreadSanitizer sees its hand-overs, which it cannot see in Qt's own.
std::mutex &audioPlayerMutex();

// The notification source and its length in milliseconds without the lead-in silence,
// read by the fader.
ALuint audioNotifySource();
uint64 audioNotifyLengthMs();

// The resource of the notification sound (":/gui/art/newmsg.wav" unless replaced), read by
// the next audioInit(). Returns the one it replaces.
QString setAudioNotifySoundPath(const QString &path);

// The device and context of the output; null while closed.
ALCdevice *audioOutputAlcDevice();

// The error checks of every audio part: true when nothing is pending; otherwise the error
// is logged with its code and text and false is returned. Reading an error clears it.
[[nodiscard]] bool _checkALCError();
[[nodiscard]] bool _checkALError();
[[nodiscard]] bool _checkCaptureError(ALCdevice *device);
