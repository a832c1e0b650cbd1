#include "dialog_texts.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTableView>
#include <QWidget>

#include <korvex/address_record.h>

#include "common/value_format.h"
#include "s5/s5_strings.h"
#include "s7/s7_strings.h"
#include "talmuna/message_table.h"
#include "talmuna/resource_table.h"

namespace journey {

QString comparable(QString text) {
    text.remove('&');
    const qsizetype tab = text.indexOf('\t');
    if (tab >= 0) text.truncate(tab);
    return text.trimmed();
}

namespace {

// The drivers' own texts: their string tables at each language's offset and
// the value-format names they hand to the program's pages.
void add_driver_texts(std::set<QString>& texts, int column) {
    auto add = [&](const std::string& t) { texts.insert(comparable(QString::fromStdString(t))); };
    const int s7_offsets[] = {drv::s7::kLanguageOffsetGerman, drv::s7::kLanguageOffsetEnglish,
                              drv::s7::kLanguageOffsetFrench};
    for (int k = 0; k < drv::s7::kLanguageOffsetEnglish; ++k) add(drv::s7::s7_text(s7_offsets[column], k));
    const int s5_offsets[] = {drv::s5::kLanguageOffsetGerman, drv::s5::kLanguageOffsetEnglish,
                              drv::s5::kLanguageOffsetFrench};
    // The S5 table's ids go past its English offset.
    for (int k = 0; k < drv::s7::kLanguageOffsetEnglish; ++k) add(drv::s5::s5_text(s5_offsets[column], k));
    AdrFormatEntry formats[drv::kAdrFormatListMax];
    const int n = drv::adr_get_available_formats(nullptr, formats, column);
    for (int i = 0; i < n; ++i) add(formats[i].name);
}

}  // namespace

std::set<QString> library_texts(int column) {
    std::set<QString> texts;
    auto add = [&](const char* t) {
        if (t && *t) texts.insert(comparable(QString::fromUtf8(t)));
    };
    for (size_t i = 0; i < talmuna::kStringCount; ++i) {
        const QString full = QString::fromUtf8(talmuna::kStrings[i].text[column]);
        // A prompt is two texts.
        for (const QString& part : full.split('\n')) texts.insert(comparable(part));
    }
    for (size_t i = 0; i < talmuna::kDialogTextCount; ++i) add(talmuna::kDialogTexts[i].text[column]);
    for (size_t i = 0; i < talmuna::kMainMenuCount; ++i) add(talmuna::kMainMenu[i].text[column]);
    add_driver_texts(texts, column);
    // The message boxes' captions.
    for (const char* const* captions :
         {talmuna::kCaptionError, talmuna::kCaptionQuestion, talmuna::kCaptionWarning, talmuna::kCaptionNote})
        add(captions[column]);
    texts.erase(QString());
    return texts;
}

QStringList visible_texts(QWidget* window) {
    QStringList texts;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisible()) continue;
        if (auto* label = qobject_cast<QLabel*>(w)) texts << label->text();
        if (auto* b = qobject_cast<QAbstractButton*>(w)) texts << b->text();
        if (auto* group = qobject_cast<QGroupBox*>(w)) texts << group->title();
        if (auto* tabs = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < tabs->count(); ++i) texts << tabs->tabText(i);
        if (auto* combo = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
        if (auto* header = qobject_cast<QHeaderView*>(w); header && header->model())
            for (int i = 0; i < header->count(); ++i)
                if (!header->isSectionHidden(i))
                    texts << header->model()->headerData(i, header->orientation()).toString();
    }
    if (auto* bar = qobject_cast<QMenuBar*>(window))
        for (QAction* title : bar->actions()) {
            texts << title->text();
            if (QMenu* menu = title->menu())
                for (QAction* item : menu->actions()) texts << item->text();
        }
    return texts;
}

QStringList foreign_texts(const QStringList& shown, int column) {
    const std::set<QString> own = library_texts(column);
    std::set<QString> other;
    for (int c = 0; c < talmuna::kLanguageColumns; ++c)
        if (c != column) other.merge(library_texts(c));
    QStringList foreign;
    for (const QString& text : shown) {
        const QString t = comparable(text);
        if (!t.isEmpty() && other.count(t) && !own.count(t) && !foreign.contains(t)) foreign << t;
    }
    return foreign;
}

namespace {

QString id_of(const QWidget* w) {
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// The room a control's text has, and the text's own width; 0 room: not judged.
struct TextRoom {
    QString text;
    int needed = 0, room = 0;
};

TextRoom label_room(QLabel* label) {
    TextRoom r;
    if (label->text().isEmpty() || label->textFormat() == Qt::RichText ||
        (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text())))
        return r;
    const QFontMetrics fm = label->fontMetrics();
    const QRect area = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
    r.text = label->text();
    if (label->wordWrap()) {
        // A wrapped text is cut when its lines need more height than it has,
        // or one word is wider than the label.
        const QRect need = fm.boundingRect(QRect(0, 0, area.width(), 100000), Qt::TextWordWrap | Qt::TextShowMnemonic, r.text);
        r.needed = need.height() > area.height() ? need.height() : need.width();
        r.room = need.height() > area.height() ? area.height() : area.width();
    } else {
        const QSize need = fm.size(Qt::TextShowMnemonic, r.text);
        r.needed = need.height() > area.height() + 2 ? need.height() : need.width();
        r.room = need.height() > area.height() + 2 ? area.height() : area.width();
    }
    return r;
}

TextRoom button_room(QAbstractButton* b) {
    TextRoom r;
    if (b->text().isEmpty()) return r;
    QStyleOptionButton option;
    option.initFrom(b);
    option.text = b->text();
    option.icon = b->icon();
    option.iconSize = b->iconSize();
    QStyle::SubElement contents = QStyle::SE_PushButtonContents;
    if (qobject_cast<QCheckBox*>(b)) contents = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<QRadioButton*>(b)) contents = QStyle::SE_RadioButtonContents;
    else if (!qobject_cast<QPushButton*>(b)) return r;
    const QRect area = b->style()->subElementRect(contents, &option, b);
    r.text = b->text();
    r.needed = b->fontMetrics().size(Qt::TextShowMnemonic, r.text).width() +
               (option.icon.isNull() ? 0 : option.iconSize.width() + 4);
    r.room = area.width();
    return r;
}

TextRoom combo_room(QComboBox* combo) {
    TextRoom r;
    if (combo->isEditable() || combo->currentText().isEmpty()) return r;
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = false;
    option.frame = combo->hasFrame();
    option.subControls = QStyle::SC_All;
    const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    r.text = combo->currentText();
    const QIcon icon = combo->itemIcon(combo->currentIndex());
    r.needed = combo->fontMetrics().horizontalAdvance(r.text) + (icon.isNull() ? 0 : combo->iconSize().width() + 4);
    r.room = field.width();
    return r;
}

}  // namespace

QStringList clipped_texts(QWidget* window) {
    QStringList cut;
    auto judge = [&](const QWidget* w, const TextRoom& r) {
        if (r.room > 0 && r.needed > r.room)
            cut << QStringLiteral("%1 '%2' %3 > %4").arg(id_of(w), comparable(r.text)).arg(r.needed).arg(r.room);
    };
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisible()) continue;
        if (auto* label = qobject_cast<QLabel*>(w)) judge(w, label_room(label));
        if (auto* b = qobject_cast<QAbstractButton*>(w)) judge(w, button_room(b));
        if (auto* combo = qobject_cast<QComboBox*>(w)) judge(w, combo_room(combo));
        if (auto* group = qobject_cast<QGroupBox*>(w); group && !group->title().isEmpty()) {
            // The title sits on the frame, indented, with a blank each side.
            const int needed = group->fontMetrics().size(Qt::TextShowMnemonic, group->title()).width() + 16;
            judge(w, {group->title(), needed, group->width()});
        }
        if (auto* header = qobject_cast<QHeaderView*>(w); header && header->model() && header->orientation() == Qt::Horizontal) {
            const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
            for (int i = 0; i < header->count(); ++i) {
                if (header->isSectionHidden(i) || header->sectionSize(i) == 0) continue;
                const QString text = header->model()->headerData(i, Qt::Horizontal).toString();
                if (text.isEmpty()) continue;
                judge(w, {text, header->fontMetrics().horizontalAdvance(text) + 2 * margin, header->sectionSize(i)});
            }
        }
        // A list of one column (the sets of a page) shows each entry whole.
        if (auto* view = qobject_cast<QAbstractItemView*>(w);
            view && !qobject_cast<QTableView*>(view) && view->model() && view->model()->columnCount() == 1)
            for (int r = 0; r < view->model()->rowCount(); ++r) {
                const QModelIndex index = view->model()->index(r, 0);
                const QRect cell = view->visualRect(index);
                if (!cell.isEmpty()) judge(w, {index.data().toString(), view->sizeHintForIndex(index).width(), cell.width()});
            }
        // A control that reaches out of the window shows only a part of
        // itself (a scrolled area's content excepted).
        if ((qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w)) &&
            w->parentWidget() && w->parentWidget()->objectName() != QLatin1String("qt_scrollarea_viewport") &&
            !w->parentWidget()->rect().contains(w->geometry()))
            cut << QStringLiteral("%1 outside its parent %2").arg(id_of(w), id_of(w->parentWidget()));
    }
    // Two texts run together: a closing bracket right before a word.
    static const QRegularExpression run_together(QStringLiteral("\\)[\\w]"));
    for (const QString& text : visible_texts(window))
        if (run_together.match(text).hasMatch()) cut << QStringLiteral("run together '%1'").arg(text);
    cut.removeDuplicates();
    return cut;
}

}  // namespace journey
