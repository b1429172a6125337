#include "screens/untShowFlash.h"

#include "platform/application.h"
#include "screens/commandtables.h"
#include "screens/untZym.h"

namespace tavrin {

TshowFlash* showFlash = nullptr;

TshowFlash::~TshowFlash()
{
    // Nothing may reach the screen through showFlash once it is gone.
    if (showFlash == this)
        showFlash = nullptr;
}

void TshowFlash::publish(tv::Publisher& p)
{
    p.field(QStringLiteral("wb1"), wb1);
    p.field(QStringLiteral("shckwvflsh1"), shckwvflsh1);
    p.method(QStringLiteral("shckwvflsh1FSCommand"), this, &TshowFlash::shckwvflsh1FSCommand);
}

void TshowFlash::shckwvflsh1FSCommand(tv::TObject*, const QString& command, const QString&)
{
    // Every row is tested for every event; no match ends the handler.
    for (const LessonCommand& row : lessonCommands()) {
        if (!commandIs(command, row.command))
            continue;
        switch (row.action) {
        case LessonAction::Back:
            zym->Show();
            showFlash->Hide();
            break;
        case LessonAction::Exit: tv::Application->Terminate(); break;
        case LessonAction::ShowPage: wb1->Navigate(controlContentPath(row.page->path)); break;
        }
    }
}

}  // namespace tavrin
