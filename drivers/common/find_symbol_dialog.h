#pragma once
// CFindSymbol: the symbol-file chooser. A folder list, the two file types
// ("S7-Symbole", "Symboldatei (*.SEQ)"), the list of symbol sets or ".seq"
// files of the folder, and the buttons "Symbole laden" and "Abbrechen".
// All decisions are FindSymbolLogic's. Header-only, so that it is compiled
// into the plug-ins that show dialogs and the driver core stays free of Qt.
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>

#include <optional>
#include <string>

#include "common/find_symbol.h"

// The chooser's words in the user's language, from the driver's table.
struct FindSymbolTexts {
    std::string title = "Suche Symbole", step7_type = "S7-Symbole", seq_type = "Symboldatei (*.SEQ)",
                list_label = "Symbols\xC3\xA4tze:", load = "Symbole laden", cancel = "Abbrechen";
};

class CFindSymbol : public QDialog {
public:
    enum Control { kFolderList = 1120, kTypeCombo = 1136, kList = 1016, kListLabel = 1017, kLoad = 1018, kCancel = 1019 };
    using Texts = FindSymbolTexts;

    explicit CFindSymbol(const std::string& initial_file, QWidget* parent = nullptr, const Texts& texts = Texts())
        : QDialog(parent), logic_(initial_file) {
        const auto text = [](const std::string& t) { return QString::fromUtf8(t.c_str()); };
        setWindowTitle(text(texts.title));
        auto* top = new QVBoxLayout(this);

        folders_model_ = new QFileSystemModel(this);
        folders_model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
        folders_model_->setRootPath(QDir::rootPath());
        folders_ = named(new QTreeView(this), kFolderList);
        folders_->setModel(folders_model_);
        for (int column = 1; column < folders_model_->columnCount(); ++column) folders_->hideColumn(column);
        folders_->setHeaderHidden(true);
        top->addWidget(folders_, 1);

        type_ = named(new QComboBox(this), kTypeCombo);
        type_->addItem(text(texts.step7_type));
        type_->addItem(text(texts.seq_type));
        type_->setCurrentIndex(logic_.kind());
        top->addWidget(type_);

        top->addWidget(named(new QLabel(text(texts.list_label), this), kListLabel));
        list_ = named(new QListWidget(this), kList);
        top->addWidget(list_, 1);

        auto* buttons = new QHBoxLayout;
        load_ = named(new QPushButton(text(texts.load), this), kLoad);
        auto* cancel = named(new QPushButton(text(texts.cancel), this), kCancel);
        buttons->addStretch(1);
        buttons->addWidget(load_);
        buttons->addWidget(cancel);
        buttons->addStretch(1);
        top->addLayout(buttons);

        connect(type_, &QComboBox::currentIndexChanged, this, [this](int index) {
            logic_.set_type(index);
            show_items();
        });
        connect(folders_, &QTreeView::clicked, this,
                [this](const QModelIndex& index) { set_folder(folders_model_->filePath(index).toStdString()); });
        connect(load_, &QPushButton::clicked, this, [this] { load(); });
        connect(list_, &QListWidget::itemDoubleClicked, this, [this] { load(); });
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

        set_folder(logic_.start_folder().empty() ? QDir::currentPath().toStdString() : logic_.start_folder());
    }

    // OnFolderChange: lists what the folder offers.
    void set_folder(const std::string& folder) {
        logic_.change_folder(folder);
        const QModelIndex index = folders_model_->index(QString::fromStdString(folder));
        if (index.isValid()) folders_->setCurrentIndex(index);
        show_items();
    }

    // "Symbole laden" and a double click: the selected item's file, then OK.
    void load() {
        logic_.select(list_->currentRow());
        if (logic_.choose()) accept();
    }

    const std::string& chosen_path() const { return logic_.chosen_path(); }
    const drv::FindSymbolLogic& logic() const { return logic_; }
    QWidget* control(int id) const { return findChild<QWidget*>(QStringLiteral("ctl%1").arg(id)); }

private:
    template <class W>
    static W* named(W* widget, int id) {
        widget->setObjectName(QStringLiteral("ctl%1").arg(id));
        return widget;
    }

    // Names from files written on Windows may not be UTF-8.
    static QString file_text(const std::string& s) {
        const QString utf8 = QString::fromUtf8(s.c_str());
        return utf8.contains(QChar::ReplacementCharacter) ? QString::fromLatin1(s.c_str()) : utf8;
    }

    void show_items() {
        list_->clear();
        const QIcon icon = style()->standardIcon(QStyle::SP_FileIcon);
        for (const auto& item : logic_.items()) list_->addItem(new QListWidgetItem(icon, file_text(item.text)));
        list_->setCurrentRow(logic_.selected());
        load_->setEnabled(logic_.load_enabled());
    }

    drv::FindSymbolLogic logic_;
    QFileSystemModel* folders_model_ = nullptr;
    QTreeView* folders_ = nullptr;
    QComboBox* type_ = nullptr;
    QListWidget* list_ = nullptr;
    QPushButton* load_ = nullptr;
};
