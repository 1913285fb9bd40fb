#pragma once

// The media kinds of a chat's overview lists. The audio player keeps its songs under
// OverviewFiles and its voice clips under OverviewVoiceMessages; OverviewCount means no kind
// and is also the number of kinds.

enum MediaOverviewType {
    OverviewPhotos = 0,
    OverviewVideos = 1,
    OverviewSongs = 2, // music files
    OverviewFiles = 3,
    OverviewVoiceMessages = 4,
    OverviewLinks = 5,
    OverviewCount = 6,
};
