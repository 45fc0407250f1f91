#include "options.h"

#include <cstdlib>

namespace {

bool ParseEdition(const std::string& text, USHORT* edition) {
    if (text == "dravo" || text == "5.1") *edition = 0x5A23;
    else if (text == "lumo" || text == "7.1") *edition = 0x5A21;
    else if (text == "tessaly") *edition = 0x5A2F;
    else {
        char* end = nullptr;
        unsigned long v = std::strtoul(text.c_str(), &end, 16);
        if (!end || *end || (v != 0x5A23 && v != 0x5A21 && v != 0x5A2F)) return false;
        *edition = USHORT(v);
    }
    return true;
}

}  // namespace

std::string HelpText() {
    return R"(kestrune-pc: a simulated PC with Kestrune sound cards.

Boots a machine with the given cards, loads the adapter driver module when it is built, reports what
happened, and shuts the machine down again. The machine keeps its registry as "registry.reg" in its
folder, so settings survive from one run to the next.

Usage: kestrune-pc [options]

Options:
  --card EDITION   add a card (up to four); EDITION is 5A23 (or dravo, 5.1),
                   5A21 (or lumo, 7.1) or 5A2F (or tessaly). Default: one 5A21 card.
  --no-cards       boot without any card.
  --folder DIR     the machine's folder (registry and files). Default: ./kestrune-pc-machine
  --realtime       run the clock in real time (default: virtual time).
  --help           show this text.
)";
}

PcOptions ParseOptions(const std::vector<std::string>& args) {
    PcOptions options;
    options.machine.folder = "kestrune-pc-machine";
    bool cardsGiven = false, noCards = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string* out) {
            if (i + 1 >= args.size()) {
                options.error = a + " needs a value";
                return false;
            }
            *out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") options.help = true;
        else if (a == "--realtime") options.machine.clock = pf::ClockMode::RealTime;
        else if (a == "--no-cards") noCards = true;
        else if (a == "--folder") {
            if (!value(&v)) return options;
            options.machine.folder = v;
        } else if (a == "--card") {
            if (!value(&v)) return options;
            pf::CardOptions card;
            if (!ParseEdition(v, &card.edition)) {
                options.error = "unknown card edition: " + v;
                return options;
            }
            options.machine.cards.push_back(card);
            cardsGiven = true;
        } else {
            options.error = "unknown option: " + a;
            return options;
        }
    }
    if (options.machine.cards.size() > 4) options.error = "a machine has at most four card slots";
    if (noCards) options.machine.cards.clear();
    else if (!cardsGiven) options.machine.cards.push_back(pf::CardOptions{});
    return options;
}
