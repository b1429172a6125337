#pragma once
// main() of a test of the screens: every layout class known, doubles for
// the hosted controls, and the application object the screens need.
#include "app/tavrin.h"
#include "platform/application.h"
#include "support/fakecontrols.h"

#include <QTest>

#define TAVRIN_SCREEN_TEST_MAIN(TestClass)               \
    int main(int argc, char** argv)                      \
    {                                                    \
        tavrin::registerComponentClasses();              \
        testing_support::registerFakeControls();         \
        tv::TApplication app(#TestClass);                \
        TestClass t;                                     \
        return QTest::qExec(&t, argc, argv);             \
    }
