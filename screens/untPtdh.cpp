/*
 * Sizes the intro screen, opens its video and starts playback with a timer when the screen is
 * shown. The timer's tick and a click on the panel take the same way out. FormCreate works through
 * the global ptdh, so that must be set before it runs.
 */
#include "screens/untPtdh.h"

#include "content/contentlayout.h"
#include "content/contentpath.h"
#include "screens/untZym.h"

namespace tavrin {

Tptdh* ptdh = nullptr;

Tptdh::~Tptdh()
{
    // Nothing may reach the screen through ptdh once it is gone.
    if (ptdh == this)
        ptdh = nullptr;
}

void Tptdh::publish(tv::Publisher& p)
{
    p.field(QStringLiteral("mp1"), mp1);
    p.field(QStringLiteral("pnl1"), pnl1);
    p.field(QStringLiteral("tmr1"), tmr1);
    p.method(QStringLiteral("FormCreate"), this, &Tptdh::FormCreate);
    p.method(QStringLiteral("pnl1Click"), this, &Tptdh::pnl1Click);
    p.method(QStringLiteral("tmr1Timer"), this, &Tptdh::tmr1Timer);
    p.method(QStringLiteral("FormShow"), this, &Tptdh::FormShow);
}

void Tptdh::FormCreate(tv::TObject*)
{
    pnl1->setHeight(kPanelHeight);
    pnl1->setWidth(kPanelWidth);
    const std::string path = content::contentPath(content::kIntroVideo);
    ptdh->mp1->setFileName(QByteArray::fromStdString(path));
    ptdh->mp1->setDisplay(ptdh->pnl1);
    ptdh->setWindowState(tv::TWindowState::wsMaximized);
    ptdh->mp1->Open();
    // The panel already has its 800 by 600 size here, so the video's rectangle is taken from the
    // final area.
    ptdh->mp1->setDisplayRect(ptdh->pnl1->ClientRect());
    ptdh->setHeight(kHeight);
    ptdh->setWidth(kWidth);
    ptdh->Constraints().setMaxHeight(ptdh->Height());
    ptdh->Constraints().setMaxWidth(ptdh->Width());
}

void Tptdh::FormShow(tv::TObject*)
{
    mp1->Play();
    // If Play() throws, this line isn't reached and the timer stays off.
    tmr1->setEnabled(true);
}

void Tptdh::pnl1Click(tv::TObject*)
{
    handOver();
}

void Tptdh::tmr1Timer(tv::TObject*)
{
    handOver();
}

void Tptdh::handOver()
{
    // The menu is shown before the intro is hidden, so a screen stays visible throughout.
    zym->Show();
    ptdh->Hide();
    ptdh->Release();
}

}  // namespace tavrin
