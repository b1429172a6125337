// tavrin-make-course: writes the demo course and the media fixtures of the tests.
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/democourse/course.h"
#include "tools/democourse/layout.h"
#include "tools/democourse/video.h"

namespace fs = std::filesystem;
using namespace tavrin::democourse;

namespace {

// Goes to standard output for --help and to standard error after a usage error. The default of 15
// seconds is repeated in makeCourse, so change both together.
constexpr const char* kUsage = R"(Usage:
  tavrin-make-course OUTDIR [--video-seconds N] [--no-video]
      Writes the demo course below OUTDIR/image/: flash/ptdh.wmv (intro video,
      N seconds, default 15; sound only with --no-video), flash/zym.swf (menu),
      flash/01.swf .. flash/13.swf (lessons) and web/unitU/indexP.html (pages).
  tavrin-make-course --fixture-movie OUT.swf [--frame-command CMD ARGS]...
      Writes a movie raising FSCommand(CMD, ARGS) on frames 1, 2, ... in the
      order given, then stopping; its button in the middle of the 1024 x 768
      stage raises FSCommand("clicked", "button").
  tavrin-make-course --fixtures OUTDIR
      Writes broken and odd media: empty.wmv (zero bytes), truncated.wmv (the
      first 1000 bytes of a WMV: its header whole, its data cut), text.wmv (a
      text file named .wmv) and audio-only.wmv (sound, no video stream).
  tavrin-make-course --help
Exit status: 0 done, 1 a file could not be written, 2 wrong arguments.
)";

// Marks mistakes on the command line, which end with status 2 and the usage text, while other
// exceptions end with status 1.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

int positiveInt(const std::string& text, const char* option)
{
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that does not fit, so "12s" parses as 12 and is
    // refused only because end falls short of the text's end. Empty text and numbers too big for
    // int come back through ec.
    if (ec != std::errc() || end != text.data() + text.size() || value < 1 || value > 3600)
        throw UsageError(std::string(option) + " needs a whole number of seconds from 1 to 3600, not '" + text + "'");
    return value;
}

// Turns the error string of writeIntroVideo into an exception, which main reports with status 1.
void writeVideo(const fs::path& path, int seconds, bool withPicture)
{
    const std::string error = writeIntroVideo(path, seconds, withPicture);
    if (!error.empty())
        throw std::runtime_error(error);
}

// This mode has no leading option word, so parsing starts at args[0]. All arguments are checked
// before the first file is written, so a wrong one leaves no half-made course.
void makeCourse(const std::vector<std::string>& args)
{
    fs::path outDir;
    int seconds = 15;
    bool withPicture = true;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--video-seconds") {
            if (i + 1 >= args.size())
                throw UsageError("--video-seconds needs a value");
            // The increment consumes the value, which the loop would otherwise take for the output
            // folder. If the option is repeated, the last value wins.
            seconds = positiveInt(args[++i], "--video-seconds");
        } else if (args[i] == "--no-video") {
            // The length still counts here: it sets how long the sound lasts.
            withPicture = false;
        } else if (args[i].starts_with("-") || !outDir.empty()) {
            throw UsageError("unexpected argument '" + args[i] + "'");
        } else {
            outDir = args[i];
        }
    }
    if (outDir.empty())
        throw UsageError("no output folder given");
    const fs::path image = outDir / "image";
    writeScreens(image);
    writeVideo(image / introPath(), seconds, withPicture);
}

void makeFixtureMovie(const std::vector<std::string>& args)
{
    if (args.size() < 2 || args[1].starts_with("-"))
        throw UsageError("--fixture-movie needs an output file");
    std::vector<Command> commands;
    // Each command takes three arguments: the option, CMD and ARGS. With i = 2 they sit at 2, 3
    // and 4, so at least five arguments are needed. A command without arguments is given an empty
    // string for ARGS.
    for (size_t i = 2; i < args.size(); i += 3) {
        if (args[i] != "--frame-command")
            throw UsageError("unexpected argument '" + args[i] + "'");
        if (i + 2 >= args.size())
            throw UsageError("--frame-command needs a command and its arguments");
        commands.push_back({args[i + 1], args[i + 2]});
    }
    writeFile(args[1], tavrin::swf::write(fixtureMovie(commands)));
}

void makeFixtures(const std::vector<std::string>& args)
{
    if (args.size() != 2)
        throw UsageError("--fixtures needs exactly one output folder");
    const fs::path dir = args[1];
    writeFile(dir / "empty.wmv", std::string());
    writeFile(dir / "text.wmv", std::string("This is a text file, not a Windows Media video.\n"));
    writeVideo(dir / "audio-only.wmv", 2, false);

    // The muxer is named in the pipeline text, so the .tmp ending does not change the format. This
    // complete video only supplies the bytes for truncated.wmv and is removed again.
    const fs::path whole = dir / "whole.wmv.tmp";
    writeVideo(whole, 2, true);
    std::vector<uint8_t> head(1000);
    std::ifstream in(whole, std::ios::binary);
    in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    // Keeps just the bytes read, so a source shorter than 1000 bytes would not be padded with
    // zeros.
    head.resize(static_cast<size_t>(in.gcount()));
    in.close();
    fs::remove(whole);
    writeFile(dir / "truncated.wmv", head);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.empty())
            throw UsageError("no arguments");
        if (args[0] == "--help" || args[0] == "-h") {
            std::cout << kUsage;
        } else if (args[0] == "--fixture-movie") {
            makeFixtureMovie(args);
        } else if (args[0] == "--fixtures") {
            makeFixtures(args);
        } else {
            // Whatever is not a known mode lands here, so makeCourse is also what refuses an
            // unknown option.
            makeCourse(args);
        }
        return 0;
    } catch (const UsageError& e) {
        // This handler has to stand before the one for std::exception, which would also match a
        // UsageError and return 1.
        std::cerr << "tavrin-make-course: " << e.what() << "\n\n" << kUsage;
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "tavrin-make-course: " << e.what() << "\n";
        return 1;
    }
}
