#include "ui/dialogs/dialog_kit.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QStyle>

#include "ui/resources/resource_ids.h"
#include "ui/resources/resource_source.h"

namespace korvex::ui {

namespace {
DialogScript g_script;
}

QString control_name(int id) { return QStringLiteral("id%1").arg(id); }

int control_id(const QObject* control) {
    if (!control) return 0;
    const QString name = control->objectName();
    if (!name.startsWith(QLatin1String("id"))) return 0;
    bool ok = false;
    const int id = name.mid(2).toInt(&ok);
    return ok ? id : 0;
}

void apply_dialog_texts(QWidget* dialog, uint32_t template_id) {
    dialog->setProperty(kHelpTemplateProperty, template_id);
    const ResourceSource& source = ResourceSource::instance();
    const std::string caption = source.DialogText(template_id, 0);
    if (!caption.empty()) dialog->setWindowTitle(QString::fromStdString(caption));
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
        const int id = control_id(w);
        if (id <= 0) continue;
        std::string text = source.DialogText(template_id, uint32_t(id));
        // OK, Cancel and Help that a template does not name speak the
        // language as the standard buttons do.
        if (text.empty() && (id == kIdOk || id == kIdCancel || id == kIdHelp))
            text = source.DialogText(res::kDlgPropertySheet, uint32_t(id));
        if (text.empty()) continue;
        const QString q = QString::fromStdString(text);
        if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(q);
        else if (auto* l = qobject_cast<QLabel*>(w)) l->setText(q);
        else if (auto* g = qobject_cast<QGroupBox*>(w)) g->setTitle(q);
    }
}

void set_dialog_script(DialogScript script) { g_script = std::move(script); }

int run_modal(QDialog& dialog) {
    if (g_script) {
        // The script may install another one for a nested dialog.
        DialogScript script = g_script;
        return script(dialog);
    }
    return dialog.exec();
}

int heading_width(const QWidget* list, const QString& heading) {
    return list->fontMetrics().horizontalAdvance(heading) +
           2 * list->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, list) + 8;
}

}  // namespace korvex::ui
