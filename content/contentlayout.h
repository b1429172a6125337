#pragma once

// The course: the content folder tree under the content root, as relative
// literals with backslash separators. Every file the player names is in this
// table; the screens, the demo course and the tests all read it from here.

#include <array>
#include <cstddef>
#include <span>

namespace tavrin::content {

// The folder under the content root that holds every content file.
inline constexpr const char* kContentFolder = "image";

inline constexpr const char* kIntroVideo = "image\\flash\\ptdh.wmv";
inline constexpr const char* kMenuMovie = "image\\flash\\zym.swf";

inline constexpr int kLessonCount = 13;

// Lesson N's movie; lesson N teaches unit N.
inline constexpr const char* kLessonMovies[kLessonCount] = {
    "image\\flash\\01.swf", "image\\flash\\02.swf", "image\\flash\\03.swf", "image\\flash\\04.swf", "image\\flash\\05.swf",
    "image\\flash\\06.swf", "image\\flash\\07.swf", "image\\flash\\08.swf", "image\\flash\\09.swf", "image\\flash\\10.swf",
    "image\\flash\\11.swf", "image\\flash\\12.swf", "image\\flash\\13.swf",
};

struct Page {
    int unit;
    int page;
    const char* path;
};

// The lesson pages by unit, then page: units 1-8 have four, unit 9 five,
// units 10-13 two.
inline constexpr Page kPages[] = {
    {1, 1, "image\\web\\unit1\\index1.html"},   {1, 2, "image\\web\\unit1\\index2.html"},
    {1, 3, "image\\web\\unit1\\index3.html"},   {1, 4, "image\\web\\unit1\\index4.html"},
    {2, 1, "image\\web\\unit2\\index1.html"},   {2, 2, "image\\web\\unit2\\index2.html"},
    {2, 3, "image\\web\\unit2\\index3.html"},   {2, 4, "image\\web\\unit2\\index4.html"},
    {3, 1, "image\\web\\unit3\\index1.html"},   {3, 2, "image\\web\\unit3\\index2.html"},
    {3, 3, "image\\web\\unit3\\index3.html"},   {3, 4, "image\\web\\unit3\\index4.html"},
    {4, 1, "image\\web\\unit4\\index1.html"},   {4, 2, "image\\web\\unit4\\index2.html"},
    {4, 3, "image\\web\\unit4\\index3.html"},   {4, 4, "image\\web\\unit4\\index4.html"},
    {5, 1, "image\\web\\unit5\\index1.html"},   {5, 2, "image\\web\\unit5\\index2.html"},
    {5, 3, "image\\web\\unit5\\index3.html"},   {5, 4, "image\\web\\unit5\\index4.html"},
    {6, 1, "image\\web\\unit6\\index1.html"},   {6, 2, "image\\web\\unit6\\index2.html"},
    {6, 3, "image\\web\\unit6\\index3.html"},   {6, 4, "image\\web\\unit6\\index4.html"},
    {7, 1, "image\\web\\unit7\\index1.html"},   {7, 2, "image\\web\\unit7\\index2.html"},
    {7, 3, "image\\web\\unit7\\index3.html"},   {7, 4, "image\\web\\unit7\\index4.html"},
    {8, 1, "image\\web\\unit8\\index1.html"},   {8, 2, "image\\web\\unit8\\index2.html"},
    {8, 3, "image\\web\\unit8\\index3.html"},   {8, 4, "image\\web\\unit8\\index4.html"},
    {9, 1, "image\\web\\unit9\\index1.html"},   {9, 2, "image\\web\\unit9\\index2.html"},
    {9, 3, "image\\web\\unit9\\index3.html"},   {9, 4, "image\\web\\unit9\\index4.html"},
    {9, 5, "image\\web\\unit9\\index5.html"},   {10, 1, "image\\web\\unit10\\index1.html"},
    {10, 2, "image\\web\\unit10\\index2.html"}, {11, 1, "image\\web\\unit11\\index1.html"},
    {11, 2, "image\\web\\unit11\\index2.html"}, {12, 1, "image\\web\\unit12\\index1.html"},
    {12, 2, "image\\web\\unit12\\index2.html"}, {13, 1, "image\\web\\unit13\\index1.html"},
    {13, 2, "image\\web\\unit13\\index2.html"},
};

inline constexpr std::size_t kPageCount = std::size(kPages);

// The pages of one unit, first page first; empty for a unit the course lacks.
constexpr std::span<const Page> unitPages(int unit)
{
    std::size_t first = 0;
    while (first < kPageCount && kPages[first].unit != unit)
        ++first;
    std::size_t end = first;
    while (end < kPageCount && kPages[end].unit == unit)
        ++end;
    return std::span<const Page>(kPages).subspan(first, end - first);
}

constexpr const char* lessonMovie(int lesson)
{
    return kLessonMovies[lesson - 1];
}

// The page a lesson opens on.
constexpr const char* firstPage(int lesson)
{
    return unitPages(lesson).front().path;
}

// Intro video, menu movie, the lesson movies, then the pages.
inline constexpr std::array<const char*, 2 + kLessonCount + kPageCount> kContentFiles = [] {
    std::array<const char*, 2 + kLessonCount + kPageCount> files{};
    std::size_t n = 0;
    files[n++] = kIntroVideo;
    files[n++] = kMenuMovie;
    for (const char* movie : kLessonMovies)
        files[n++] = movie;
    for (const Page& page : kPages)
        files[n++] = page.path;
    return files;
}();

}  // namespace tavrin::content
