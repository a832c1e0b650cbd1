#include "ui/resources/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

namespace korvex::ui {

namespace {
std::unique_ptr<QTranslator>& installed_qt_translator() {
    static std::unique_ptr<QTranslator> translator;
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
    std::unique_ptr<QTranslator>& installed = installed_qt_translator();
    if (installed) QCoreApplication::removeTranslator(installed.get());
    installed.reset();
    const QString locale = qt_translation_locale(language);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // "qt_<lang>" names the catalogues of every module, qtbase among them.
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("qt_") + locale, folder)) return false;
    QCoreApplication::installTranslator(translator.get());
    installed = std::move(translator);
    return true;
}

}  // namespace korvex::ui
