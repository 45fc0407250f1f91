/*
 * Turns the command-line arguments into PcOptions: each option is matched in turn, an option that
 * takes a value consumes the next argument, and the first bad option or value ends parsing with
 * options.error set. After the loop the combinations are checked and the card list is settled:
 * --no-cards empties it, no --card gives one default card, and --loopback applies to the first
 * card. Also prepares the machine folder and holds the help text.
 */
#include "options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {

bool ParseEdition(const std::string& text, USHORT* edition) {
    // Besides the names, the hex id itself is accepted with or without "0x" (strtoul base 16),
    // e.g. "5a23" or "0x5A21"; any other number fails.
    if (text == "dravo" || text == "5.1") *edition = 0x5A23;
    else if (text == "lumo" || text == "7.1") *edition = 0x5A21;
    else if (text == "tessaly") *edition = 0x5A2F;
    else {
        char* end = nullptr;
        unsigned long v = std::strtoul(text.c_str(), &end, 16);
        // A nonzero *end means trailing characters, as in "5A23x". An empty text parses to 0 with
        // nothing left over, so it fails on the id test.
        if (!end || *end || (v != 0x5A23 && v != 0x5A21 && v != 0x5A2F)) return false;
        *edition = USHORT(v);
    }
    return true;
}

// A decimal number, whole (`whole`) or not, within [low, high].
bool ParseNumber(const std::string& text, bool whole, double low, double high, double* value) {
    // The empty text is refused first, since strtod would read nothing from it and still leave end
    // on the terminator.
    if (text.empty()) return false;
    char* end = nullptr;
    // errno is cleared so that an out-of-range value (ERANGE) from strtod is noticed.
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    // The range test is negated so that a NaN, which fails every comparison, is rejected; with
    // whole set, 48000.5 fails the floor test, and "3s" fails the *end test.
    if (!end || *end || errno || !(v >= low && v <= high) || (whole && v != std::floor(v))) return false;
    *value = v;
    return true;
}

// Only the four lower-case names are accepted, so "XP" is unknown.
bool ParseSystem(const std::string& text, pf::WindowsVersion* windows) {
    if (text == "xp") *windows = pf::WindowsVersion::Xp;
    else if (text == "xp64") *windows = pf::WindowsVersion::Xp64;
    else if (text == "vista") *windows = pf::WindowsVersion::Vista;
    else if (text == "vista64") *windows = pf::WindowsVersion::Vista64;
    else return false;
    return true;
}

}  // namespace

// Returned as one raw string; main prints it and exits 0 when --help is given, before it looks at
// any parse error.
std::string HelpText() {
    return R"(kestrune-pc: a simulated PC with Kestrune sound cards.

Boots a machine with the given cards, loads the adapter driver module when it is built, reports what
happened, installs the ASIO driver, and then runs its main job: an ASIO host loads the ASIO driver
through COM and plays a test signal on every output of the first card for a few seconds (a tone of
its own per channel and one marker frame 0.1 s in), on the real-time clock unless --virtual is
given. Each card output is written to a WAV file in the machine folder (asio-out1-front-left.wav
and so on; 32-bit mono, the words as the card played them), and the session's figures are printed:
buffer size, periods, periods the card found not refilled in time, and the output latency measured
from where the marker appeared on the card against the latency the driver reports. Before the
machine shuts down it prints, per driver, the longest stretch at DISPATCH_LEVEL or above, the
longest interrupt service routine and the longest DPC, in machine time. The machine keeps its registry as "registry.reg" in its folder, so settings
survive from one run to the next; a registry file that does not load is kept aside as
"registry.reg.bad" and the machine boots with a fresh registry. A folder that cannot be used, or a
registry that cannot be saved, ends the run with an error (exit code 2 and 1). The product's files
are installed on the machine's C: drive as its setup installs them, with the mixer control
panel's autostart (the Run value "QVK7Mixer", as its Misc page writes it; not with --tour, which
starts the panel itself), the user logs on (the Run entries of the registry start: the mixer
control panel into the tray, which the report says), the programs of --start start half a second
into the ASIO session and run beside it, and the report ends with every process that ran on the
machine and its exit code. A program in the tray keeps running: the machine then waits --seconds
of machine time before it shuts down.

Usage: kestrune-pc [options]

Options:
  --card EDITION   add a card (up to four); EDITION is 5A23 (or dravo, 5.1),
                   5A21 (or lumo, 7.1) or 5A2F (or tessaly). Default: one 5A21 card.
  --no-cards       boot without any card.
  --folder DIR     the machine's folder (registry and files). Default: ./kestrune-pc-machine
  --virtual        run the clock in virtual time: the machine jumps from one deadline
                   to the next, so the session takes far less than its seconds.
  --realtime       run the clock in real time (the default). The machine's threads then
                   share one host CPU, at SCHED_FIFO where the host permits it, and a
                   thread at the lowest priority spins there while the machine runs so
                   that the CPU never halts (a halted CPU wakes late on a virtual host).
  --no-asio        skip the ASIO session: boot, report and shut down.
  --wave-playback  also play the test signal (--seconds, --rate) through the Windows wave
                   path: a program's render pin on the "Wave" filter, 24-bit, every channel
                   of the first card; each card output goes to wave-outN-*.wav.
  --dsound-test    also play a 1 kHz tone through DirectSound on each speaker of the first
                   card in turn (5.1 on the 5.1 edition, else 7.1; the machine's speaker
                   configuration is put back afterwards), one buffer per speaker tagged with
                   its channel mask; each card output goes to dsound-outN-*.wav and the report
                   says which speaker's tone it carried. Quick with --no-asio --virtual.
  --buffer-size N  the ASIO buffer size in frames (default: the driver's preferred
                   size, the ASIO buffer size setting of the card); the driver takes
                   the sizes of its size table that the card's buffers hold (192,
                   256, 336 and 512 frames on these cards); a size it refuses ends
                   the session with the driver's error.
  --loopback       connect the first card's output 1 to its input 1 with a cable: the
                   session then finds its marker in what the host recorded on input 1
                   and prints the round-trip latency beside the sum of the input and
                   output latencies the driver reports.
  --rate HZ        the sample rate of the session (default: 48000).
  --seconds S      how long the session plays (default: 3).
  --os SYSTEM      the machine's Windows: xp (32-bit, the default), xp64, vista or vista64.
                   On the 64-bit systems programs run under WOW64 (their system folder and
                   HKLM\SOFTWARE are the 32-bit ones); on Vista they run unelevated.
  --user RIGHTS    the logged-on user: admin (the default) or standard. A standard user's
                   programs, and every program on Vista, cannot write under
                   HKEY_LOCAL_MACHINE and hold no shutdown privilege.
  --start "PROGRAM ARGS"
                   start a program after logon, with its command line read as Windows
                   reads it (a quoted path, or an unquoted one tried prefix by prefix);
                   a bare program name that is not found so starts as the Run box starts
                   it, through the App Paths of the installed programs (--start
                   KestruneAsioCpl.exe). May be given more than once. The programs start
                   while the ASIO session plays; the machine then waits for them to end (at
                   most --seconds of machine time) and carries out a logoff, restart or
                   shutdown one of them asks for.
  --screenshot DIR save a PNG of the screen in DIR once each program of --start has
                   shown itself (waits for input with its windows painted):
                   screen-1-PROGRAM.png and so on, and its window alone as
                   window-1-PROGRAM.png.
  --desktop        show the machine's screen (desktop, taskbar with the tray, every
                   program's windows) in a window on the host's X display (DISPLAY) and
                   forward the host's mouse and keyboard to it, so the control panels are
                   operated as on a PC: clicks, drags, the wheel and keys. The machine
                   runs on the real-time clock and the ASIO session plays until the window
                   closes (without WAV files); the Run entries start at logon (the mixer
                   into the tray), and closing the window ends the session as a logoff
                   does and shuts the machine down. Without a display it says so and
                   exits with an error.
  --desktop-seconds S
                   with --desktop: close the screen by itself after S seconds (wall time),
                   as the user would, and report how long the screen's changes took to
                   reach the window; for timed and scripted runs.
  --tour DIR       save a picture of every screen of the control panels in DIR, opened in
                   turn as a person would: each page of the mixer's sheet for the first
                   card's edition (mixer-1-PAGE.png and so on, by clicks on its tabs), the
                   colour-scheme editor from its Misc page (colour-scheme-editor.png) and
                   the ASIO control panel (asio-control-panel.png); a panel that is not
                   installed is said and left out. No ASIO session plays.
  --help           show this text.
)";
}

// create_directories reports no error when the folder exists already, so is_directory then tells a
// folder from a file of that name; an error code, when there is one, is added to the message.
bool PrepareMachineFolder(const std::filesystem::path& folder, std::string* error) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!ec && std::filesystem::is_directory(folder, ec)) return true;
    *error = "the machine folder " + folder.string() + " is not a folder" + (ec ? " (" + ec.message() + ")" : "");
    return false;
}

PcOptions ParseOptions(const std::vector<std::string>& args) {
    PcOptions options;
    // Defaults before parsing: a relative folder, which main makes absolute, and the real-time
    // clock.
    options.machine.folder = "kestrune-pc-machine";
    options.machine.clock = pf::ClockMode::RealTime;
    // Kept out of options so that the card list is settled after every argument is seen, whatever
    // their order.
    bool cardsGiven = false, noCards = false, loopback = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument as this option's value and steps past it; at the end of the list
        // it sets the error, and the caller returns at once.
        auto value = [&](std::string* out) {
            if (i + 1 >= args.size()) {
                options.error = a + " needs a value";
                return false;
            }
            *out = args[++i];
            return true;
        };
        std::string v;
        // --help only sets a flag, and parsing goes on; a later bad option still sets
        // options.error.
        if (a == "--help" || a == "-h") options.help = true;
        else if (a == "--realtime") options.machine.clock = pf::ClockMode::RealTime;
        else if (a == "--virtual") options.machine.clock = pf::ClockMode::Virtual;
        else if (a == "--no-asio") options.asioSession = false;
        else if (a == "--wave-playback") options.wavePlayback = true;
        else if (a == "--dsound-test") options.dsoundTest = true;
        else if (a == "--loopback") loopback = true;
        else if (a == "--buffer-size" || a == "--rate" || a == "--seconds") {
            if (!value(&v)) return options;
            double number = 0;
            // Buffer size 1 to 65536 frames and rate 1 to 1000000 Hz must be whole; seconds 0.001
            // to 3600 may have a fraction, e.g. "2.5".
            const bool ok = a == "--buffer-size" ? ParseNumber(v, true, 1, 65536, &number)
                            : a == "--rate"      ? ParseNumber(v, true, 1, 1000000, &number)
                                                 : ParseNumber(v, false, 0.001, 3600, &number);
            // E.g. "--seconds 0" gives "invalid value for --seconds: 0", being below the 0.001
            // minimum.
            if (!ok) {
                options.error = "invalid value for " + a + ": " + v;
                return options;
            }
            // The check above made the buffer size whole, so the cast drops nothing.
            if (a == "--buffer-size") options.asio.bufferSize = long(number);
            else if (a == "--rate") options.asio.sampleRate = number;
            else options.asio.seconds = number;
        }
        else if (a == "--os") {
            if (!value(&v)) return options;
            if (!ParseSystem(v, &options.machine.windows)) {
                options.error = "unknown system: " + v + " (xp, xp64, vista or vista64)";
                return options;
            }
        } else if (a == "--user") {
            if (!value(&v)) return options;
            if (v != "admin" && v != "standard") {
                options.error = "unknown user: " + v + " (admin or standard)";
                return options;
            }
            options.machine.user = v == "admin" ? pf::UserRights::Administrator : pf::UserRights::Standard;
        } else if (a == "--start") {
            if (!value(&v)) return options;
            if (v.empty()) {
                options.error = "--start needs a command line";
                return options;
            }
            options.starts.push_back(v);
        } else if (a == "--screenshot") {
            if (!value(&v)) return options;
            if (v.empty()) {
                options.error = "--screenshot needs a folder name";
                return options;
            }
            options.screenshots = v;
        }
        else if (a == "--desktop") options.desktop = true;
        else if (a == "--desktop-seconds") {
            if (!value(&v)) return options;
            char* end = nullptr;
            // Parsed here and not by ParseNumber: above 0, at most 1e6, no trailing text; an empty
            // value is refused first because strtod would take it as 0 with nothing left, and
            // !(seconds > 0) also rejects NaN.
            const double seconds = std::strtod(v.c_str(), &end);
            if (v.empty() || *end || !(seconds > 0) || seconds > 1e6) {
                options.error = "--desktop-seconds needs a number of seconds above 0";
                return options;
            }
            options.desktopSeconds = seconds;
        }
        else if (a == "--tour") {
            if (!value(&v)) return options;
            if (v.empty()) {
                options.error = "--tour needs a folder name";
                return options;
            }
            options.tour = v;
            // --tour turns the ASIO session off and no option turns it on again, so this holds
            // wherever --tour stands.
            options.asioSession = false;
        }
        else if (a == "--no-cards") noCards = true;
        else if (a == "--folder") {
            if (!value(&v)) return options;
            if (v.empty()) {
                options.error = "--folder needs a folder name";
                return options;
            }
            options.machine.folder = v;
        } else if (a == "--card") {
            if (!value(&v)) return options;
            pf::CardOptions card;
            if (!ParseEdition(v, &card.edition)) {
                options.error = "unknown card edition: " + v;
                return options;
            }
            // Each --card adds a slot in the order given; their count is checked after the loop.
            options.machine.cards.push_back(card);
            cardsGiven = true;
        } else {
            // Anything not matched, including a value with no option before it, ends parsing here.
            options.error = "unknown option: " + a;
            return options;
        }
    }
    // Each check after the loop overwrites options.error, so when several fail the last one's
    // message is kept; an error from the loop has already returned.
    if (options.desktopSeconds > 0 && !options.desktop) options.error = "--desktop-seconds goes with --desktop";
    // Only a --virtual that is not followed by --realtime reaches here, since the last clock
    // option wins.
    if (options.desktop && options.machine.clock == pf::ClockMode::Virtual)
        options.error = "--desktop runs on the real-time clock (not with --virtual)";
    // Counted on the cards as given, before --no-cards clears them.
    if (options.machine.cards.size() > 4) options.error = "a machine has at most four card slots";
    // --no-cards wins over any --card; with neither, one card of default CardOptions is added.
    if (noCards) options.machine.cards.clear();
    else if (!cardsGiven) options.machine.cards.push_back(pf::CardOptions{});
    // Set on the settled list, so --loopback may come before or after --card; only the first card
    // gets the cable.
    if (loopback && options.machine.cards.empty()) options.error = "--loopback needs a card";
    else if (loopback) options.machine.cards[0].model.loopbackCable = true;
    return options;
}
