#pragma once
// Qt's own texts (standard buttons, file and print dialogs) in the chosen
// language, from the translations Debian ships for Qt 6.
#include <QString>

namespace korvex::ui {

// Replaces the installed Qt translators by those of `language` (0 German,
// 1 English, 3 French; any other value speaks German, as the built-in
// resources do), and makes its locale the default one. False when no
// translation of Qt was found for it.
bool use_qt_translations(int language);
// The locale name whose translations `language` takes ("de", "en", "fr").
QString qt_translation_locale(int language);

}  // namespace korvex::ui
