#pragma once

#include <QChar>
#include <QString>

#include <functional>

namespace zavazo {

// What the call-sign box lets through: capitals, digits, "/" and "?", lower-case letters
// arriving as capitals, and no more typed than makes 12 characters. Only what an edit adds
// is filtered, so a longer or unusual call read from a project stays as it is until the
// user changes it, and deleting is always possible.
struct FilteredEdit {
    QString text;
    int cursor = 0;
};

inline constexpr int kMaxTypedCallLength = 12;

// Filters what an edit added to a text box, for the call box here and the entry form's
// fields: `before` is the text before the edit (a key or a paste), `after` what the edit made
// of it and `cursor` where the caret was left. Each inserted character goes through
// `filter` (a null QChar drops it) and no more is kept than leaves the text within
// `maxLength`; what was there stays as it was, so deleting is always possible.
FilteredEdit FilterTypedEdit(const QString& before, const QString& after, int cursor, int maxLength,
    const std::function<QChar(QChar)>& filter);

// `before` is the box's text before the edit, `after` what the edit made of it and
// `cursor` where the caret was left (just after whatever was typed or pasted).
FilteredEdit FilterCallSignEdit(const QString& before, const QString& after, int cursor);

} // namespace zavazo
