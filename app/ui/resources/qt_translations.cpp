#include "ui/resources/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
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
    QPointer<QTranslator>& installed = installed_qt_translator();
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
    }
    const QString locale = qt_translation_locale(language);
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
