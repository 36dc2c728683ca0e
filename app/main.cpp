// The game: the editor scene in a window, or headless for tests, scripts and benchmarks.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/game.h"

namespace {

// The defaults in this text are plain words, not read from the options: the size comes from
// GameOptions and the time server from main, so a change there has to be repeated here.
void usage() {
  std::puts(
      "gearyard: build machines out of blocks and drive them through a world of goblins, castles\n"
      "and coins.\n"
      "\n"
      "Usage: gearyard [OPTIONS]\n"
      "\n"
      "Options:\n"
      "  --data-dir DIR         where machines (saves1/) and settings are kept (default\n"
      "                         $XDG_DATA_HOME/gearyard, else ~/.local/share/gearyard)\n"
      "  --content DIR          the game's content folder (default: share/gearyard/content beside\n"
      "                         the game's bin/ folder, or $GEARYARD_CONTENT)\n"
      "  --machine FILE.rgm     open a machine file in the editor at start (the file manager opens\n"
      "                         machine files this way)\n"
      "  --language NAME        English, Russian, Chinese or Czech (or en, ru, zh, cs); default:\n"
      "                         the device's language from $LC_ALL, $LC_MESSAGES or $LANG\n"
      "  --size WxH             window or picture size (default 1280x720)\n"
      "  --db-host HOST:PORT    the shared database (see gearyard-db --help)\n"
      "  --db-ca FILE           its certificate authority\n"
      "  --ntp-server HOST[:PORT]  the network time server for the once-a-day vote (default\n"
      "                         pool.ntp.org; '' for none: the device clock)\n"
      "  --headless             no window and no sound; a fixed frame time\n"
      "  --frames N             quit after N frames\n"
      "  --script FILE          play a script of input commands (tap, drag, pinch, press, type, key,\n"
      "                         message, wait, screenshot, report, quit), or a recording\n"
      "  --record FILE          write the session as a script that --script plays back\n"
      "  --screenshot FILE.png  save a picture of the screen after the last frame\n"
      "  --report FILE.json     write the game's state report when the game quits\n"
      "  --help                 this text\n"
      "\n"
      "A plain start shows the start scene for half a second, then the editor; runs with a script,\n"
      "a frame count, a screenshot or a report begin in the editor at once.\n"
      "\n"
      "Exit status: 0 when the game ends normally, 1 when its content or a script fails, 2 for bad\n"
      "options.");
}

}  // namespace

// Options are read from left to right, and a repeated one replaces the earlier value. Bad options
// end with status 2 before a Game exists, so no window is opened and no folder made.
int main(int argc, char** argv) {
  gy::GameOptions o;
  // Set before the options are read, so that an empty --ntp-server value can clear it. GameOptions
  // itself starts with none.
  o.ntp_server = "pool.ntp.org";
  // The game test-drives machines from the shared list in a child of its own executable.
  std::error_code ec;
  // With the error code, a failed lookup leaves the path empty instead of throwing.
  o.executable = std::filesystem::read_symlink("/proc/self/exe", ec);
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the following argument and moves the loop past it, since i is captured by reference.
    // The value is not examined: "--data-dir --headless" names a folder called --headless. With
    // nothing left it ends the program with status 2.
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "%s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--help" || a == "-h") {
      // Help ends the run at once, so options after it are not looked at.
      usage();
      return 0;
    } else if (a == "--data-dir") {
      o.data_dir = next();
    } else if (a == "--content") {
      o.content_dir = next();
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--frames") {
      // With 0 the game quits before its first frame, and a negative number sets no limit.
      o.frames = std::atoi(next().c_str());
    } else if (a == "--script") {
      o.script = next();
    } else if (a == "--screenshot") {
      o.screenshot = next();
    } else if (a == "--record") {
      o.record = next();
    } else if (a == "--report") {
      o.report = next();
    } else if (a == "--machine") {
      // The desktop entry passes "--machine %f", which is a bare "--machine" when the game is
      // started without a file: then it starts as usual.
      if (i + 1 < argc) o.machine = next();
    } else if (a == "--size") {
      const std::string s = next();
      // Both numbers must be found, each from 64 to 8192 inclusive: 800x600 passes, while 800
      // alone yields one number and 32x600 is too narrow.
      if (std::sscanf(s.c_str(), "%dx%d", &o.width, &o.height) != 2 || o.width < 64 || o.height < 64 ||
          o.width > 8192 || o.height > 8192) {
        std::fprintf(stderr, "--size takes WIDTHxHEIGHT\n");
        return 2;
      }
    } else if (a == "--language") {
      o.language = next();
    } else if (a == "--db-host") {
      o.db_host = next();
    } else if (a == "--db-ca") {
      o.db_ca = next();
    } else if (a == "--ntp-server") {
      o.ntp_server = next();
    } else {
      // Words without an option land here too, so a machine file has to follow --machine.
      std::fprintf(stderr, "unknown option %s (see --help)\n", a.c_str());
      return 2;
    }
  }
  // A player's start shows the start scene first; runs that script, picture or report the game
  // begin in the editor at once.
  o.start_scene = !o.headless && o.script.empty() && o.screenshot.empty() && o.report.empty() && o.frames < 0;
  // The game works on its own copy of the options, which a recording or a missing window may
  // change; o keeps what the command line said.
  gy::Game game(o);
  std::string why;
  // run needs a built scene, so bad content ends here with status 1 and the loader's reason.
  if (!game.load_scene(&why)) {
    std::fprintf(stderr, "gearyard: %s\n", why.c_str());
    return 1;
  }
  // The exit status is settled before game is destroyed, so the cleanup in its destructor cannot
  // change it.
  return game.run();
}
