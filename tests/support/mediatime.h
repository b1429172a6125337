#pragma once
// Lets the media's own time run, for checks that something does NOT happen
// while media plays: a second device plays the given media through the real
// system until its position has moved `ms`. Unlike a sleep it can't end
// before GStreamer has really played that long, however loaded the machine.
#include "platform/media.h"

#include <QTest>

namespace testing_support {

inline bool letMediaTimePass(const QByteArray& media, qint64 ms)
{
    const auto clock = tv::media::gstreamerSystem().open(media);
    if (clock->play() != 0)
        return false;
    return QTest::qWaitFor([&] { return clock->position() >= ms; }, 30000);  // only a hang uses it up
}

}  // namespace testing_support
