#pragma once
// main() of a test of the screens: every layout class known, doubles for
// the hosted controls, and the application object the screens need, over
// the scriptable media system (or, given, another one; nullptr: the real one).
#include "app/tavrin.h"
#include "platform/application.h"
#include "platform/platform.h"
#include "support/fakecontrols.h"
#include "support/mockmedia.h"

#include <QTest>

namespace testing_support {

// The media system of the screen tests' application; each test scripts it.
inline testing_support::MockMediaSystem& screenMedia()
{
    static testing_support::MockMediaSystem media;
    return media;
}

}  // namespace testing_support

#define TAVRIN_SCREEN_TEST_MAIN_OVER(TestClass, mediaSystem)      \
    int main(int argc, char** argv)                               \
    {                                                             \
        tv::Platform platform;                                    \
        tavrin::registerComponentClasses(platform);               \
        testing_support::registerFakeControls(platform.controls); \
        tv::TApplication app(#TestClass, platform, mediaSystem);  \
        TestClass t;                                              \
        return QTest::qExec(&t, argc, argv);                      \
    }
#define TAVRIN_SCREEN_TEST_MAIN(TestClass) TAVRIN_SCREEN_TEST_MAIN_OVER(TestClass, &testing_support::screenMedia())
