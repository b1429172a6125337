// Writes WMV (ASF) files with GStreamer.
#pragma once

#include <filesystem>
#include <string>

namespace tavrin::democourse {

// A test picture with a 440 Hz tone, 640 x 480 at 25 fps; sound only when
// withPicture is false. Returns an error message, empty on success.
std::string writeIntroVideo(const std::filesystem::path& path, int seconds, bool withPicture);

// Runs a gst-launch description to its end, writing to its filesink named
// "out" at path; the output of an encoder named "venc" is restamped from
// zero (see video.cpp). Returns an error message, empty on success.
std::string runEncoder(const std::string& launch, const std::filesystem::path& path);

}  // namespace tavrin::democourse
