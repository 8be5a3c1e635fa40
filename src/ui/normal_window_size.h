#pragma once

#include <QSize>

// The size the main window takes when it is restored from maximised: four fifths of the
// screen's available area each way, never below what its content needs, never beyond the
// available area.
QSize NormalWindowSize(const QSize& available, const QSize& minimum);
