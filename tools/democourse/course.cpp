/*
 * Builds the demo course's screens in memory, movies for the menu, the lessons and the test
 * fixture and HTML text for the pages, and puts them on disk. The movie builders start from a
 * stage-sized coloured background and add labels and buttons, taking the course's commands, button
 * places and colours from layout.h and palette.h, which tests can share. writeScreens drives the
 * menu, lesson and page builders, turns movies into bytes with swf::write and passes the result on
 * to writeFile. Nothing is remembered between calls, and a failed write leaves as an exception.
 */
#include "tools/democourse/course.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "tools/democourse/layout.h"
#include "tools/democourse/palette.h"

namespace tavrin::democourse {
namespace {

constexpr Rgb kWhite{255, 255, 255};

Rgb inkOn(Rgb background)
{
    // The weights add up to 1000, so the result stays on the 0 to 255 scale of the channels. Page
    // 1 of unit 1 is {255, 153, 153}, which gives 183 and so the dark ink.
    const int luminance = (299 * background.r + 587 * background.g + 114 * background.b) / 1000;
    return luminance >= 140 ? Rgb{17, 17, 17} : Rgb{250, 250, 250};
}

std::string cssColor(Rgb c)
{
    // Exactly room for '#', three two-digit channels and the closing null, as long as each channel
    // is at most 255.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
    return text;
}

// The stage-sized rectangle keeps the colour even where a player draws the
// movie without its background.
swf::Movie screen(Rgb background)
{
    swf::Movie movie;
    movie.width = kStageWidth;
    movie.height = kStageHeight;
    movie.background = background;
    movie.rects.push_back({0, 0, kStageWidth, kStageHeight, background});
    return movie;
}

swf::Button button(const Box& box, Rgb face, std::string label, std::string command, std::string args = {})
{
    return {box.x, box.y, box.w, box.h, face, std::move(label), std::move(command), std::move(args)};
}

template <typename Bytes>
void writeBytes(const std::filesystem::path& path, const Bytes& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered, so a late failure such as a full disk shows in the
    // stream's state before the check below.
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

swf::Movie menuMovie()
{
    swf::Movie movie = screen(menuColor());
    movie.labels.push_back({182, 50, 660, 90, "Quenmor", kWhite, 60});
    const std::vector<std::string> commands = menuCommands();
    for (size_t i = 0; i < commands.size(); ++i) {
        const int index = static_cast<int>(i);
        // The index ties place, label and command together, so all three must keep the order of
        // menuCommands(). Index 7 opens the right column at x = 182 + 360 = 542.
        movie.buttons.push_back(button(menuButtonRect(index), menuButtonFace(), menuLabel(index), commands[i]));
    }
    return movie;
}

swf::Movie lessonMovie(int lesson)
{
    swf::Movie movie = screen(lessonColor(lesson));
    movie.labels.push_back({16, 40, 560, 70, "Lesson " + std::to_string(lesson), kWhite, 44});
    // lessonButtonRect searches the same command list for the same lesson, so it finds a box for
    // each command here and the optional can be dereferenced.
    for (const std::string& command : lessonCommands(lesson))
        movie.buttons.push_back(
            button(*lessonButtonRect(lesson, command), lessonButtonFace(), lessonLabel(command), command));
    return movie;
}

std::string pageHtml(int unit, int page)
{
    const Rgb background = pageColor(unit, page);
    const std::string title = "Unit " + std::to_string(unit) + " \u2014 Page " + std::to_string(page);
    return "<!DOCTYPE html>\n"
           "<html lang=\"en\">\n"
           "<head>\n"
           "<meta charset=\"utf-8\">\n"
           "<title>"
           + title
           + "</title>\n"
             "<style>\n"
             "html, body { margin: 0; height: 100%; background: "
           + cssColor(background)
           + "; }\n"
             "body { color: "
           + cssColor(inkOn(background))
           + "; font-family: sans-serif; }\n"
             "h1 { margin: 0; padding: 40px; font-size: 64px; }\n"
             "</style>\n"
             "</head>\n"
             "<body>\n"
             "<h1>"
           + title
           + "</h1>\n"
             "</body>\n"
             "</html>\n";
}

swf::Movie fixtureMovie(const std::vector<Command>& commands)
{
    swf::Movie movie = screen({240, 240, 240});
    // An empty command list still gives a movie with one frame, which carries the button.
    movie.frames = std::max<int>(1, static_cast<int>(commands.size()));
    for (size_t i = 0; i < commands.size(); ++i)
        movie.frameCommands.push_back({static_cast<int>(i) + 1, commands[i].command, commands[i].args});
    movie.buttons.push_back(button(kFixtureButton, {60, 120, 200}, "Click", "clicked", "button"));
    return movie;
}

void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    writeBytes(path, bytes);
}
void writeFile(const std::filesystem::path& path, const std::string& text)
{
    writeBytes(path, text);
}

void writeScreens(const std::filesystem::path& imageDir)
{
    writeFile(imageDir / menuPath(), swf::write(menuMovie()));
    // The lesson number also serves as the unit number, and pages count from 1 because pagePath
    // looks up entry page - 1.
    for (int lesson = 1; lesson <= kLessonCount; ++lesson) {
        writeFile(imageDir / lessonPath(lesson), swf::write(lessonMovie(lesson)));
        for (int page = 1; page <= pageCount(lesson); ++page)
            writeFile(imageDir / pagePath(lesson, page), pageHtml(lesson, page));
    }
}

}  // namespace tavrin::democourse
