#pragma once

class QCoreApplication;

namespace zavazo {

// Makes Qt's own texts (the buttons of message boxes, the file, font and colour dialogs)
// Spanish whatever the user's locale, by installing Qt's "qtbase_es" catalogue on `app`.
// Number formatting is left alone: the program writes positions with ".".
// Returns false when the catalogue is not installed; Qt's texts then stay in English.
// Calling it again once installed does nothing and returns true.
bool InstallSpanishTranslations(QCoreApplication& app);

} // namespace zavazo
