/*
 * Runs the menu screen: it loads the menu movie, matches each command the movie raises against the
 * menu table, and either ends the program or prepares and shows the lesson screen. The lesson
 * screen is a single shared object that is loaded again for each choice, so showFlash must exist
 * before a lesson command arrives.
 */
#include "screens/untZym.h"

#include "content/contentlayout.h"
#include "content/contentpath.h"
#include "platform/application.h"
#include "screens/untShowFlash.h"

namespace tavrin {

Tzym* zym = nullptr;

Tzym::~Tzym()
{
    // Nothing may reach the screen through zym once it is gone.
    if (zym == this)
        zym = nullptr;
}

QString controlContentPath(const char* relative)
{
    // The root is worked out anew for every path; the widening comes last,
    // just before the hand-over.
    const std::string path = content::contentPath(relative);
    return QString::fromStdU16String(content::widenForControl(path));
}

void Tzym::publish(tv::Publisher& p)
{
    p.field(QStringLiteral("shckwvflsh1"), shckwvflsh1);
    p.method(QStringLiteral("FormCreate"), this, &Tzym::FormCreate);
    p.method(QStringLiteral("shckwvflsh1FSCommand"), this, &Tzym::shckwvflsh1FSCommand);
}

void Tzym::FormCreate(tv::TObject*)
{
    shckwvflsh1->setMovie(controlContentPath(content::kMenuMovie));
    shckwvflsh1->setHeight(kMovieHeight);
    shckwvflsh1->setWidth(kMovieWidth);
    zym->setHeight(kHeight);
    zym->setWidth(kWidth);
    // The limits are read back from the size just set, so the screen can't grow beyond it.
    zym->Constraints().setMaxHeight(zym->Height());
    zym->Constraints().setMaxWidth(zym->Width());
}

void Tzym::shckwvflsh1FSCommand(tv::TObject*, const QString& command, const QString&)
{
    for (const MenuCommand& row : menuCommands()) {
        if (!commandIs(command, row.command))
            continue;
        if (row.action == MenuAction::Exit) {
            // Nothing else is tested once the program is to end.
            tv::Application->Terminate();
            return;
        }
        // The loop goes on after a lesson is opened, but no two rows share a command, so no second
        // one opens.
        openLesson(row);
    }
}

// Loads the movie and first page by lesson number, so "mn1", with lesson 10, opens the tenth
// lesson's files. Everything is set before Show(), and the menu is hidden only after it.
void Tzym::openLesson(const MenuCommand& row)
{
    showFlash->shckwvflsh1->setMovie(controlContentPath(content::lessonMovie(row.lesson)));
    showFlash->setHeight(TshowFlash::kHeight);
    showFlash->setWidth(TshowFlash::kWidth);
    showFlash->shckwvflsh1->setHeight(TshowFlash::kMovieHeight);
    showFlash->shckwvflsh1->setWidth(TshowFlash::kMovieWidth);
    showFlash->wb1->Navigate(controlContentPath(content::firstPage(row.lesson)));
    showFlash->wb1->setHeight(TshowFlash::kPageHeight);
    showFlash->wb1->setWidth(TshowFlash::kPageWidth);
    showFlash->Constraints().setMaxHeight(showFlash->Height());
    showFlash->Constraints().setMaxWidth(showFlash->Width());
    showFlash->Show();
    zym->Hide();
}

}  // namespace tavrin
