#pragma once

#include <QString>

// Puts plain text on the system clipboard; false when the clipboard cannot be
// opened (the toolkit has none, or the text did not arrive there).
bool WriteClipboardText(const QString& text);

// Replaces how WriteClipboardText writes (for tests); returns the previous way.
using ClipboardWriter = bool (*)(const QString& text);
ClipboardWriter SetClipboardWriter(ClipboardWriter writer);
