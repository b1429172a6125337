#pragma once
// The main program: start-up, the three screens, the loop and the shutdown.
// main() only installs the real hosted controls into its platform and calls
// runPlayer() with it.

namespace tv {
struct Platform;
}
namespace tv::media {
class System;
}

namespace tavrin {

// Registers every component class the stored layouts name with `platform`.
void registerComponentClasses(tv::Platform& platform);

// Initialises the application, sets its title, creates the intro, menu and
// lesson screens in this order and runs the loop; the application object
// must exist. A failing screen construction throws on.
void Tavrin();

// Registers the component classes with `platform`, creates the application
// object over it and `media` (the real media system when null), runs
// Tavrin() and returns the exit code: 0 on every orderly end; 1 when the
// start-up fails. The hosted controls and engines are the caller's to add.
int runPlayer(tv::Platform& platform, tv::media::System* media = nullptr);

}  // namespace tavrin
