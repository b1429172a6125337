#pragma once
// The intro screen: plays the intro video in its panel, then hands over to
// the menu at the timer's tick or a click on the video.
#include "platform/extctrls.h"
#include "platform/forms.h"
#include "platform/mplayer.h"
#include "screens/screensizes.h"

namespace tavrin {

class Tptdh : public tv::TForm, public TptdhSizes {
    Q_OBJECT
public:
    ~Tptdh() override;

    tv::TMediaPlayer* mp1 = nullptr;
    tv::TPanel* pnl1 = nullptr;
    tv::TTimer* tmr1 = nullptr;

    void FormCreate(tv::TObject* Sender);
    void pnl1Click(tv::TObject* Sender);
    void tmr1Timer(tv::TObject* Sender);
    void FormShow(tv::TObject* Sender);

    QString formClassName() const override { return QStringLiteral("Tptdh"); }
    QString formResource() const override { return QStringLiteral(":/forms/untPtdh.dfm"); }

protected:
    void publish(tv::Publisher& p) override;

private:
    void handOver();
};

extern Tptdh* ptdh;

}  // namespace tavrin
