#pragma once
// Qt's file dialogs in the program's language, its numbers and times too.
class QFileDialog;

namespace korvex::ui {

// Makes `dialog` Qt's own dialog, whose sizes and times follow the program's
// language. Qt's file model writes them in the locale the process started
// with, which a language chosen later cannot change; the dialog shows them in
// the default locale, which the language sets. Called before the dialog is
// given its folder and file.
void speak_program_language(QFileDialog& dialog);

}  // namespace korvex::ui
