#pragma once

#include <cstddef>

namespace korax::session {

// The report switches chkAusgabe(0) to chkAusgabe(8) by index, as the window lays them out
// and the settings store them ("CHK0" to "CHK8").
namespace chk {
enum Index : std::size_t {
    Wertung = 0,          // the classification table
    Qualifikation = 1,    // the qualification table
    StintUebersicht = 2,  // the stint overview; the stint details need it
    NeueSeite = 3,        // "auf neuer Seite": hidden, read by nothing
    Top20 = 4,            // the top-20 laps, or in its third state the track records
    StintDetails = 5,     // the stint details, and "-Details" in the file name
    ImBrowserOeffnen = 6, // open the finished report in the browser
    SpurUebersicht = 7,   // the lane overview
    FahrerUebersicht = 8, // the driver overview
};
} // namespace chk

// The states of a switch: a three-state check box.
inline constexpr int kUnchecked = 0;
inline constexpr int kChecked = 1;
inline constexpr int kGrayed = 2;

} // namespace korax::session
