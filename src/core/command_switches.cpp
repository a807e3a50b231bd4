/*
 * Reads switch words from a command line or an INI switch line. Words splits the text on white
 * space, and ReadSwitches matches each word against the known names, keeping the switches it finds
 * and the words it cannot place. A value switch such as "/T=" keeps taking the following words
 * until a word holds a whole known switch. SwitchList answers questions by upper-cased name, and
 * CommandLineHas and AsksForHelp apply all this to the program's own command line.
 */
#include "core/command_switches.h"

#include <algorithm>

#include "core/text.h"

namespace core {

namespace {

// Splits on space, tab, CR and LF. A run of separators gives no empty word, so "/G  /X" gives two
// words and a blank text gives none.
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

}  // namespace

bool SwitchList::Has(const std::string& name) const {
    const std::string wanted = Upper(name);
    // Stored names come from the known list, so the match is exact on the upper-cased name:
    // Has("/t=") finds "/T=", but Has("/T") does not.
    return std::any_of(switches.begin(), switches.end(), [&](const Switch& s) { return s.name == wanted; });
}

std::vector<std::string> SwitchList::Values(const std::string& name) const {
    const std::string wanted = Upper(name);
    std::vector<std::string> values;
    for (const auto& s : switches) {
        if (s.name == wanted && !s.value.empty()) values.push_back(Upper(s.value));
    }
    return values;
}

SwitchList ReadSwitches(const std::string& text, const std::vector<std::string>& known) {
    SwitchList list;
    // The switches of a text that begins with "/", when it is made of known
    // switches only.
    auto wholeSwitches = [&](const std::string& word, std::vector<Switch>& found) {
        // Cuts the word at each "/" and requires every part to be a known name. A name ending in
        // "=" matches any part that begins with it, and the rest of the part is its value. For
        // example, "/G/T=Lib" gives "/G" and "/T=" with the value "Lib"; "/G/Q" fails at "/Q".
        size_t at = 0;
        while (at < word.size()) {
            // The search starts one past the slash that opens the current part, so that slash is
            // not found again.
            size_t next = word.find('/', at + 1);
            const std::string part = word.substr(at, next == std::string::npos ? std::string::npos : next - at);
            const std::string upper = Upper(part);
            auto name = std::find_if(known.begin(), known.end(), [&](const std::string& n) {
                // Only the part is upper-cased, so every known name must already be upper case to
                // match.
                return n.back() == '=' ? upper.rfind(n, 0) == 0 : upper == n;
            });
            if (name == known.end()) return false;
            // The value is cut from the part as written, so it keeps its case; only Values
            // upper-cases it.
            found.push_back({*name, name->back() == '=' ? part.substr(name->size()) : ""});
            at = next == std::string::npos ? word.size() : next;
        }
        return !found.empty();
    };
    // Whether the last switch read carries a value that the next words go on.
    bool valueOpen = false;
    for (const std::string& word : Words(text)) {
        std::vector<Switch> found;
        // Words never returns an empty word, so word[0] always exists.
        if (word[0] != '/') {
            if (!valueOpen) {
                list.unknown.push_back(word);
                continue;
            }
            // A value runs to the next switch, also one written onto its
            // last word ("/T=MY LIBRARY/G"); a slash of anything else is part
            // of the value.
            const size_t slash = word.find('/');
            // For "/T=MY LIBRARY/G", the word "LIBRARY/G" has a slash at 7 and "/G" is a whole
            // switch, so "LIBRARY" joins the value and "/G" is added. For "A/B", "/B" is no
            // switch, so all of "A/B" joins the value.
            if (slash == std::string::npos || !wholeSwitches(word.substr(slash), found)) {
                // valueOpen is only set after a switch was pushed, so switches is never empty
                // here.
                list.switches.back().value += " " + word;
                continue;
            }
            list.switches.back().value.append(" ").append(word, 0, slash);
        } else if (!wholeSwitches(word, found)) {
            list.unknown.push_back(word);
            valueOpen = false;
            continue;
        }
        // The last switch of the word decides this, so "/T=X/G" closes the value and the next word
        // is unknown again.
        valueOpen = found.back().name.back() == '=';
        list.switches.insert(list.switches.end(), found.begin(), found.end());
    }
    // Trimming removes the leading space each appended word brings. A bare "/T=" ends with an
    // empty value, which Values leaves out.
    for (auto& s : list.switches) s.value = Trim(s.value);
    return list;
}

const std::vector<std::string>& CommandLineSwitches() {
    static const std::vector<std::string> names = {
        "/A", "/AX", "/E", "/EX", "/D", "/DX", "/K", "/KX", "/P", "/PX", "/R", "/RX", "/F",
        "/FX", "/M", "/MX", "/L", "/NL", "/V", "/NV", "/W", "/NW", "/G", "/X", "/S=", "/T=",
    };
    return names;
}

bool CommandLineHas(const std::string& commandLine, const std::string& name) {
    // Each call reads the whole command line again against the full list.
    return ReadSwitches(commandLine, CommandLineSwitches()).Has(name);
}

bool AsksForHelp(const std::string& commandLine) {
    const auto words = Words(commandLine);
    // Compares whole words without ReadSwitches, so "/?", which is no known switch, still counts
    // wherever it stands.
    return std::any_of(words.begin(), words.end(), [](const std::string& word) {
        const std::string upper = Upper(word);
        return upper == "/?" || upper == "-H" || upper == "--HELP";
    });
}

}  // namespace core
