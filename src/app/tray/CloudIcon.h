#pragma once

#include <QIcon>
#include <QPainterPath>
#include <QRectF>

// The tray's cloud, drawn by the program from a path, so it is sharp at every size the panel
// asks for. An orange body with a dark rim and a light inner line reads on light and dark panels.
namespace CloudIcon {

// The cloud's outline, filling the width of the box and centred in it.
QPainterPath path(const QRectF& box);

// The icon; any size it is asked for is painted afresh.
QIcon icon();

} // namespace CloudIcon
