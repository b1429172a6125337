// Writes WMV (ASF) files with GStreamer.
#pragma once

#include <filesystem>
#include <string>

namespace tavrin::democourse {

// A test picture with a 440 Hz tone, 640 x 480 at 25 fps; sound only when
// withPicture is false. Returns an error message, empty on success.
std::string writeIntroVideo(const std::filesystem::path& path, int seconds, bool withPicture);

}  // namespace tavrin::democourse
