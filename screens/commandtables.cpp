/*
 * Holds the menu's and the lessons' commands as constant rows, each joining a command string to an
 * action, its numbers and the relative paths of its files. The rows are private to this unit and
 * are read through two functions that return spans.
 */
#include "screens/commandtables.h"

namespace tavrin {

namespace {

// The first nine lessons have two-digit commands and the last four go by "mn1" to "mn4", so "mn3"
// means lesson 12, with 12.swf and unit12. The exit row has lesson 0 and null paths, so test the
// action before using a path.
constexpr MenuCommand kMenu[] = {
    {u"exit", MenuAction::Exit, 0, nullptr, nullptr},
    {u"01", MenuAction::OpenLesson, 1, "image\\flash\\01.swf", "image\\web\\unit1\\index1.html"},
    {u"02", MenuAction::OpenLesson, 2, "image\\flash\\02.swf", "image\\web\\unit2\\index1.html"},
    {u"03", MenuAction::OpenLesson, 3, "image\\flash\\03.swf", "image\\web\\unit3\\index1.html"},
    {u"04", MenuAction::OpenLesson, 4, "image\\flash\\04.swf", "image\\web\\unit4\\index1.html"},
    {u"05", MenuAction::OpenLesson, 5, "image\\flash\\05.swf", "image\\web\\unit5\\index1.html"},
    {u"06", MenuAction::OpenLesson, 6, "image\\flash\\06.swf", "image\\web\\unit6\\index1.html"},
    {u"07", MenuAction::OpenLesson, 7, "image\\flash\\07.swf", "image\\web\\unit7\\index1.html"},
    {u"08", MenuAction::OpenLesson, 8, "image\\flash\\08.swf", "image\\web\\unit8\\index1.html"},
    {u"09", MenuAction::OpenLesson, 9, "image\\flash\\09.swf", "image\\web\\unit9\\index1.html"},
    {u"mn1", MenuAction::OpenLesson, 10, "image\\flash\\10.swf", "image\\web\\unit10\\index1.html"},
    {u"mn2", MenuAction::OpenLesson, 11, "image\\flash\\11.swf", "image\\web\\unit11\\index1.html"},
    {u"mn3", MenuAction::OpenLesson, 12, "image\\flash\\12.swf", "image\\web\\unit12\\index1.html"},
    {u"mn4", MenuAction::OpenLesson, 13, "image\\flash\\13.swf", "image\\web\\unit13\\index1.html"},
};

// Builds a whole row from two numbers: TV_SECTION(9, 5) gives the command "9-5", unit 9, page 5
// and the path of unit9's index5.html. The empty u"" makes the joined literal a char16_t string.
// Arguments must be plain digits, because the # operator would turn a macro's name into text
// instead of its value.
#define TV_SECTION(u, p) {u"" #u "-" #p, LessonAction::ShowPage, u, p, "image\\web\\unit" #u "\\index" #p ".html"}

// Back and exit have no page, so their path is null. Units 1 to 8 have four pages each, unit 9 has
// five and units 10 to 13 have two, which makes 45 section rows.
constexpr LessonCommand kLesson[] = {
    {u"back", LessonAction::Back, 0, 0, nullptr},
    {u"exit", LessonAction::Exit, 0, 0, nullptr},
    TV_SECTION(1, 1), TV_SECTION(1, 2), TV_SECTION(1, 3), TV_SECTION(1, 4),
    TV_SECTION(2, 1), TV_SECTION(2, 2), TV_SECTION(2, 3), TV_SECTION(2, 4),
    TV_SECTION(3, 1), TV_SECTION(3, 2), TV_SECTION(3, 3), TV_SECTION(3, 4),
    TV_SECTION(4, 1), TV_SECTION(4, 2), TV_SECTION(4, 3), TV_SECTION(4, 4),
    TV_SECTION(5, 1), TV_SECTION(5, 2), TV_SECTION(5, 3), TV_SECTION(5, 4),
    TV_SECTION(6, 1), TV_SECTION(6, 2), TV_SECTION(6, 3), TV_SECTION(6, 4),
    TV_SECTION(7, 1), TV_SECTION(7, 2), TV_SECTION(7, 3), TV_SECTION(7, 4),
    TV_SECTION(8, 1), TV_SECTION(8, 2), TV_SECTION(8, 3), TV_SECTION(8, 4),
    TV_SECTION(9, 1), TV_SECTION(9, 2), TV_SECTION(9, 3), TV_SECTION(9, 4), TV_SECTION(9, 5),
    TV_SECTION(10, 1), TV_SECTION(10, 2),
    TV_SECTION(11, 1), TV_SECTION(11, 2),
    TV_SECTION(12, 1), TV_SECTION(12, 2),
    TV_SECTION(13, 1), TV_SECTION(13, 2),
};

#undef TV_SECTION

}  // namespace

std::span<const MenuCommand> menuCommands()
{
    // The span views an array with static storage, so it stays valid for the whole run.
    return kMenu;
}

std::span<const LessonCommand> lessonCommands()
{
    return kLesson;
}

}  // namespace tavrin
