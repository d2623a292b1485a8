#pragma once

// Runs work the first frame does not need once that frame is drawn, so that it does not share
// the processor with it: after the window's first paint, or after `latest` should the window
// not paint by then (hidden, or on a display that never exposes it). Without a window, a turn
// of the event loop later. `context` ends the wait when it is destroyed first.

#include <QObject>

#include <chrono>
#include <functional>

class QWidget;

void afterFirstFrame(QWidget* window, QObject* context, std::function<void()> task,
                     std::chrono::milliseconds latest = std::chrono::seconds(1));
