#pragma once
// What a person reads in a window, judged: texts of another language than
// the one in use, and texts that do not fit the control that shows them.
#include <QString>
#include <QStringList>
#include <set>

class QWidget;

namespace journey {

// A text as the tables and the windows may both write it: without its
// mnemonic '&', its key after a tab, and surrounding blanks.
QString comparable(QString text);
// Every text the program and its drivers have in one language column
// (0 German, 1 English, 2 French): the language libraries' tables, the
// drivers' string tables and their value-format names.
std::set<QString> library_texts(int column);
// The texts a person reads in the window: labels, buttons, group titles,
// tabs, list and combo entries, column headers, menu items.
QStringList visible_texts(QWidget* window);
// The texts shown that the tables give in another language but not in the
// one in use (a text that both write alike is no fault).
QStringList foreign_texts(const QStringList& shown, int column);
// The shown texts of `window` that its control cuts (a label, button, check
// box, group title, combo box or column header narrower than its text), or
// that run two texts together without a blank (")COM"), each as
// "id1050 'text' 120 > 96".
QStringList clipped_texts(QWidget* window);

}  // namespace journey
