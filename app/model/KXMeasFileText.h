#pragma once
// A measurement file shown as raw text (the service view "TXT"): whatever the file
// holds, the view gets readable text of a bounded size.
#include <QByteArray>
#include <QString>

namespace KXMeasFileText {

// Files are shown up to this size; a note at the end says when there was more.
inline constexpr qint64 MaxBytes = 5 * 1024 * 1024;

// Text of raw file bytes: UTF-8 when the bytes are UTF-8 (a byte-order mark is
// dropped), else one character per byte (ANSI files). Control characters other than
// TAB, CR and LF, and bytes that are no text, show escaped as "#NN" (decimal code).
QString BytesToViewText(const QByteArray &bytes);

// The text of the file for the view, read up to `maxBytes` (then the note of text 511
// follows). Raises EInOutError when the file cannot be read.
QString ReadForView(const QString &fileName, qint64 maxBytes = MaxBytes);

} // namespace KXMeasFileText
