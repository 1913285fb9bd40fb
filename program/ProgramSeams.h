#pragma once

// Every narrow interface through which a layer above provides something to a layer below, in
// one table that the program walks: once the window exists, for the interfaces that must be
// there from the start, and each time the signed-in content is made, for those that it and
// its pages install. A seam left empty, or with the lower layer's placeholder in it, is logged
// as a warning naming it; the tests walk the same table over the program's real composition
// and fail on it.
//
// An entry may name what it waits for: a screen or subsystem that is not built yet, whose
// change installs it and removes the mark. `ParallelChange` marks a seam that a change made
// beside this one installs; the marks go when the two meet.
//
// User-interface thread only.

#include <QString>
#include <QStringList>

#include <vector>

namespace ProgramSeams {

enum class Stage {
    Start,    // from the window's making on, signed in or not
    SignedIn, // while the signed-in content exists
};

struct Seam {
    const char *name;      // the installer, as the code names it
    Stage stage;           // from when on it must be filled
    bool (*installed)();   // a provider is in place, not a placeholder
    const char *installer; // who installs it
    const char *waitsFor;  // null, or what it waits for
};

inline constexpr char ParallelChange[] = "installed by a parallel change";

const std::vector<Seam> &seams();

// The installers of the layers below that are no seams of the table, each with why: the lower
// layer works with a default of its own, which tests replace, or the interface lies within
// one layer. A new installer goes into one of the two lists.
struct OwnDefault {
    const char *name;
    const char *why;
};
const std::vector<OwnDefault> &ownDefaults();

// The seams of the stage that are empty or hold a placeholder now, each logged as a warning
// with what it waits for when it is marked.
std::vector<const Seam *> emptySeams(Stage stage);

// Logs the empty seams of the stage (emptySeams()).
void checkSeams(Stage stage);

} // namespace ProgramSeams
