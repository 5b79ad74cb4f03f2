#pragma once

#include <QString>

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

// `before` is the box's text before the edit, `after` what the edit made of it and
// `cursor` where the caret was left (just after whatever was typed or pasted).
FilteredEdit filterCallSignEdit(const QString& before, const QString& after, int cursor);

} // namespace zavazo
