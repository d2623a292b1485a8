#pragma once

// A press of a pointer button as the X server told of it: the button (1 left, 2 middle, 3 right),
// where it happened on the screen (in the device-independent pixels windows are placed in;
// unknown when the server's record of the pointer no longer reaches back to it) and when (the
// server's time in milliseconds; 0 when unknown). Taken from the event, not from when the program
// got round to it: a busy program reads its events late.

#include <QPoint>
#include <QtGlobal>

#include <optional>

struct PointerPress {
    int button = 0;
    std::optional<QPoint> at;
    quint32 time = 0;
};

// How long after the server time `from` the server time `to` came, in milliseconds; negative when
// it came before (the server's clock wraps every 49 days).
inline qint64 serverMsSince(quint32 from, quint32 to) {
    return qint64(qint32(to - from));
}
