#pragma once

// The content folder tree under the content root, as relative literals with
// backslash separators. Every file the player names is in this table.

#include <span>

namespace tavrin::content {

struct ContentFile {
    const char* relative;
};

// The folder under the content root that holds every content file.
inline constexpr const char* kContentFolder = "image";

inline constexpr const char* kIntroVideo = "image\\flash\\ptdh.wmv";
inline constexpr const char* kMenuMovie = "image\\flash\\zym.swf";

inline constexpr ContentFile kContentFiles[] = {
    {kIntroVideo},
    {kMenuMovie},
    // Lesson movies, two digits.
    {"image\\flash\\01.swf"}, {"image\\flash\\02.swf"}, {"image\\flash\\03.swf"},
    {"image\\flash\\04.swf"}, {"image\\flash\\05.swf"}, {"image\\flash\\06.swf"},
    {"image\\flash\\07.swf"}, {"image\\flash\\08.swf"}, {"image\\flash\\09.swf"},
    {"image\\flash\\10.swf"}, {"image\\flash\\11.swf"}, {"image\\flash\\12.swf"},
    {"image\\flash\\13.swf"},
    // Lesson pages: units 1-8 have four, unit 9 five, units 10-13 two.
    {"image\\web\\unit1\\index1.html"}, {"image\\web\\unit1\\index2.html"},
    {"image\\web\\unit1\\index3.html"}, {"image\\web\\unit1\\index4.html"},
    {"image\\web\\unit2\\index1.html"}, {"image\\web\\unit2\\index2.html"},
    {"image\\web\\unit2\\index3.html"}, {"image\\web\\unit2\\index4.html"},
    {"image\\web\\unit3\\index1.html"}, {"image\\web\\unit3\\index2.html"},
    {"image\\web\\unit3\\index3.html"}, {"image\\web\\unit3\\index4.html"},
    {"image\\web\\unit4\\index1.html"}, {"image\\web\\unit4\\index2.html"},
    {"image\\web\\unit4\\index3.html"}, {"image\\web\\unit4\\index4.html"},
    {"image\\web\\unit5\\index1.html"}, {"image\\web\\unit5\\index2.html"},
    {"image\\web\\unit5\\index3.html"}, {"image\\web\\unit5\\index4.html"},
    {"image\\web\\unit6\\index1.html"}, {"image\\web\\unit6\\index2.html"},
    {"image\\web\\unit6\\index3.html"}, {"image\\web\\unit6\\index4.html"},
    {"image\\web\\unit7\\index1.html"}, {"image\\web\\unit7\\index2.html"},
    {"image\\web\\unit7\\index3.html"}, {"image\\web\\unit7\\index4.html"},
    {"image\\web\\unit8\\index1.html"}, {"image\\web\\unit8\\index2.html"},
    {"image\\web\\unit8\\index3.html"}, {"image\\web\\unit8\\index4.html"},
    {"image\\web\\unit9\\index1.html"}, {"image\\web\\unit9\\index2.html"},
    {"image\\web\\unit9\\index3.html"}, {"image\\web\\unit9\\index4.html"},
    {"image\\web\\unit9\\index5.html"},
    {"image\\web\\unit10\\index1.html"}, {"image\\web\\unit10\\index2.html"},
    {"image\\web\\unit11\\index1.html"}, {"image\\web\\unit11\\index2.html"},
    {"image\\web\\unit12\\index1.html"}, {"image\\web\\unit12\\index2.html"},
    {"image\\web\\unit13\\index1.html"}, {"image\\web\\unit13\\index2.html"},
};

inline constexpr std::span<const ContentFile> allContentFiles()
{
    return kContentFiles;
}

} // namespace tavrin::content
