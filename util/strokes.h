#pragma once

#include <QString>

// Strokes of the first character of the text (0 to 48), from the Big5 code
// ranges in which both ideograph blocks are ordered by stroke count; 0 for an
// empty text or a first character that is no Big5 ideograph.
int StrokeCount(const QString& text);
