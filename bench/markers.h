#pragma once
// The bench's own copy of the demo course: the demo generator's course with
// a first-frame FSCommand in every movie, so that the moment a movie starts
// playing can be seen from outside the player.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tavrin::bench {

// The command every bench movie raises on its first frame; its argument
// names the movie ("zym", "01" .. "13").
inline constexpr char kMarkerCommand[] = "tavrin-bench-frame";

// The movie names of the course, menu first.
std::vector<std::string> courseMovies();

// Adds FSCommand(kMarkerCommand, name) to frame 1 of an uncompressed SWF,
// before the frame is shown. A movie that has the marker already is returned
// as it is. Throws std::invalid_argument for what is not such a movie.
std::vector<uint8_t> withMarker(const std::vector<uint8_t>& swf, const std::string& name);

// Marks each movie of the course below folder in place. Throws
// std::runtime_error when one can't be read or written.
void markCourse(const std::filesystem::path& folder);

}  // namespace tavrin::bench
