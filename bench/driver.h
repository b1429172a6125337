#pragma once
// The bench's driver: lays the course, runs the player children and the
// peer, and prints the figures against their targets.

namespace tavrin::bench {

int runDriver(int argc, char** argv);

}  // namespace tavrin::bench
