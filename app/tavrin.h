#pragma once
// The main program: start-up, the three screens, the loop and the shutdown.
// main() only installs the real hosted controls and calls runPlayer().

namespace tv::media { class System; }

namespace tavrin {

// Registers every component class the stored layouts name.
void registerComponentClasses();

// Initialises the application, sets its title, creates the intro, menu and
// lesson screens in this order and runs the loop; the application object
// must exist. A failing screen construction throws on.
void Tavrin();

// Creates the application object over `media` (the real media system when
// null), runs Tavrin() and returns the exit code: 0 on every orderly end; 1
// when the start-up fails.
int runPlayer(tv::media::System* media = nullptr);

}  // namespace tavrin
