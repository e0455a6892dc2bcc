#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace korax::window {

// Runs work that may take long (the report, the lap file) and shows a progress dialog once it
// has taken longer than half a second. The core reports no progress, so the work runs on a
// thread of its own while this one only paints: user input waits until the work is done, as
// it would if the window ran the work itself, and nothing else touches the core meanwhile.
// An exception of the work is thrown again here.
void runWithProgress(QWidget* parent, const QString& label, const std::function<void()>& work);

inline constexpr int kProgressDelayMs = 500;

} // namespace korax::window
