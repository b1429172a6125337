#pragma once
// The main menu: one movie control playing the menu movie; its commands open
// a lesson on the lesson screen or end the program.
#include "controls/hostedcontrols.h"
#include "platform/forms.h"
#include "screens/commandtables.h"
#include "screens/screensizes.h"

#include <QString>

namespace tavrin {

class Tzym : public tv::TForm, public TzymSizes {
    Q_OBJECT
public:
    ~Tzym() override;

    TShockwaveFlash* shckwvflsh1 = nullptr;

    void FormCreate(tv::TObject* Sender);
    void shckwvflsh1FSCommand(tv::TObject* ASender, const QString& command, const QString& args);

    QString formClassName() const override { return QStringLiteral("Tzym"); }
    QString formResource() const override { return QStringLiteral(":/forms/untZym.dfm"); }

protected:
    void publish(tv::Publisher& p) override;

private:
    void openLesson(const MenuCommand& row);
};

extern Tzym* zym;

// A content path of a relative literal, widened for a hosted control.
QString controlContentPath(const char* relative);

// The exact, case-sensitive test of a whole command, code unit by code unit.
inline bool commandIs(const QString& command, const char16_t* literal)
{
    return command == QStringView(literal);
}

}  // namespace tavrin
