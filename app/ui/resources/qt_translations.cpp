#include "ui/resources/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>
#include <memory>

namespace korvex::ui {

namespace {
// The application object owns the translator, so it goes with it: a Qt
// object left to the program's static end is destroyed after Qt's own
// state is gone.
QPointer<QTranslator>& installed_qt_translator() {
    static QPointer<QTranslator> translator;
    return translator;
}
}  // namespace

QString qt_translation_locale(int language) {
    switch (language) {
        case 1: return QStringLiteral("en");
        case 3: return QStringLiteral("fr");
        default: return QStringLiteral("de");
    }
}

bool use_qt_translations(int language) {
    const QString locale = qt_translation_locale(language);
    // Qt's formats of numbers, sizes and dates follow the language too.
    QLocale::setDefault(QLocale(locale));
    QPointer<QTranslator>& installed = installed_qt_translator();
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
    }
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // "qt_<lang>" names the catalogues of every module, qtbase among them.
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("qt_") + locale, folder)) return false;
    QCoreApplication::installTranslator(translator.get());
    translator->setParent(QCoreApplication::instance());
    installed = translator.release();
    return true;
}

}  // namespace korvex::ui
