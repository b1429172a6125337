#pragma once
// The lesson screen: the lesson movie with a page over it. Its commands go
// back to the menu, end the program or change the page.
#include "controls/hostedcontrols.h"
#include "platform/forms.h"
#include "screens/screensizes.h"

namespace tavrin {

class TshowFlash : public tv::TForm, public TshowFlashSizes {
    Q_OBJECT
public:
    ~TshowFlash() override;

    TWebBrowser* wb1 = nullptr;
    TShockwaveFlash* shckwvflsh1 = nullptr;

    void shckwvflsh1FSCommand(tv::TObject* ASender, const QString& command, const QString& args);

    QString formClassName() const override { return QStringLiteral("TshowFlash"); }
    QString formResource() const override { return QStringLiteral(":/forms/untShowFlash.dfm"); }

protected:
    void publish(tv::Publisher& p) override;
};

extern TshowFlash* showFlash;

}  // namespace tavrin
