#pragma once
// What an application is made of beyond Qt: the component classes its stored
// layouts name, the hosted-control classes by identifier and the engines
// behind them. One is made by whoever starts the application (main, a test,
// the bench), filled, and handed to the application object, which uses it
// for its whole life; nothing of it is process-wide.
#include "platform/formloader.h"
#include "platform/olectrls.h"

#include <functional>
#include <vector>

namespace tv {

// A hosted-control engine (our stand-in for COM and the ActiveX servers).
// beforeApplication runs before the Qt application object exists (scheme
// registration, process attributes); start when the application is
// initialised; stop after the last screen, and so the last hosted control,
// has been destroyed.
struct Engine {
    const char* name = "";
    std::function<void()> beforeApplication;
    std::function<void()> start;
    std::function<void()> stop;
};

struct Platform {
    Platform() = default;
    // Factories hold references into it (the component classes of hosted
    // controls to its registry): it stays where it was made.
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    ComponentClasses components;
    ControlRegistry controls;
    // Started in this order, stopped in the reverse one.
    std::vector<Engine> engines;
};

}  // namespace tv
