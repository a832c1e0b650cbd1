// The editable list on the real widgets: presses, the in-place editor's
// rectangle, how an edit ends, growth while typing, refused cells.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <functional>

#include "ui/controls/multi_edit_list_ctrl.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui_test_support.h"

namespace {

using namespace korvex::ui;
using namespace korvex::ui::controls;

// A dialog with the list (columns 60, 100 and 80 wide; the third
// right-aligned), another edit field and a default OK button.
class EditListTest : public ::testing::Test {
protected:
    void SetUp() override {
        dialog_.resize(420, 300);
        list_ = new CMultiEditListCtrl(&dialog_);
        list_->setGeometry(10, 10, 320, 170);
        list_->InsertColumn(0, "Adresse", CMultiEditListCtrl::kFormatLeft, 60);
        list_->InsertColumn(1, "Bemerkung", CMultiEditListCtrl::kFormatLeft, 100);
        list_->InsertColumn(2, "Wert", CMultiEditListCtrl::kFormatRight, 80);
        for (int row = 0; row < 5; ++row) {
            list_->InsertItem(row, QStringLiteral("A%1").arg(row));
            list_->SetItemText(row, 1, QStringLiteral("text %1").arg(row));
            list_->SetItemText(row, 2, QString::number(row * 10));
        }
        elsewhere_ = new QLineEdit(&dialog_);
        elsewhere_->setGeometry(10, 200, 120, 24);
        auto* ok = new QPushButton(QStringLiteral("OK"), &dialog_);
        ok->setGeometry(300, 260, 80, 26);
        ok->setDefault(true);
        QObject::connect(ok, &QPushButton::clicked, &dialog_, &QDialog::accept);
        for (auto [key, count] : {std::pair{QKeySequence(Qt::CTRL | Qt::Key_S), &ctrl_s_},
                                  std::pair{QKeySequence(Qt::Key_Delete), &delete_key_}}) {
            auto* action = new QAction(&dialog_);
            action->setShortcut(key);
            QObject::connect(action, &QAction::triggered, [count] { ++*count; });
            dialog_.addAction(action);
        }
        dialog_.show();
        dialog_.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog_));
    }

    QPoint CellCenter(int row, int column) const { return list_->visualRect(Index(row, column)).center(); }
    QModelIndex Index(int row, int column) const { return list_->model()->index(row, column); }
    void Press(const QPoint& at) { QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, at); }

    // The user's two presses on a cell of a row that has not the focus.
    CInPlaceEdit* OpenEditor(int row, int column) {
        list_->setCurrentIndex(Index(row == 0 ? 1 : 0, 0));
        Press(CellCenter(row, column));
        EXPECT_EQ(list_->Editor(), nullptr);
        Press(CellCenter(row, column));
        return list_->Editor();
    }

    QDialog dialog_;
    CMultiEditListCtrl* list_ = nullptr;
    QLineEdit* elsewhere_ = nullptr;
    int ctrl_s_ = 0;
    int delete_key_ = 0;
};

TEST_F(EditListTest, FirstPressSelectsSecondOpensTheEditorOverTheCell) {
    Press(CellCenter(1, 1));
    EXPECT_TRUE(list_->topLevelItem(1)->isSelected());
    EXPECT_EQ(list_->currentIndex().row(), 1);
    EXPECT_EQ(list_->Editor(), nullptr);

    Press(CellCenter(1, 1));
    CInPlaceEdit* editor = list_->Editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->objectName(), QStringLiteral("id12345"));
    EXPECT_EQ(control_id(editor), 12345);
    EXPECT_EQ(editor->parentWidget(), list_->viewport());
    const QRect cell = list_->visualRect(Index(1, 1));
    // (L + offset + 4, T - 1, ... + width - 3, B + 2)
    EXPECT_EQ(editor->geometry(), QRect(cell.left() + 4, cell.top() - 1, 97, cell.height() + 3));
    EXPECT_EQ(editor->text(), QStringLiteral("text 1"));
    EXPECT_EQ(editor->selectedText(), QStringLiteral("text 1"));
    EXPECT_TRUE(editor->hasFocus());
    EXPECT_TRUE(editor->alignment() & Qt::AlignLeft);
    test::save_screen(list_, "edit_list_in_place_editor");
    QTest::keyClick(editor, Qt::Key_Escape);

    // The right-aligned column edits right-aligned; the first column takes
    // no in-place editor on a press.
    CInPlaceEdit* right = OpenEditor(2, 2);
    ASSERT_NE(right, nullptr);
    EXPECT_TRUE(right->alignment() & Qt::AlignRight);
    QTest::keyClick(right, Qt::Key_Escape);
    OpenEditor(3, 0);
    EXPECT_EQ(list_->Editor(), nullptr);
    EXPECT_TRUE(list_->topLevelItem(3)->isSelected());
}

TEST_F(EditListTest, PressBelowTheLastRowGivesTheItemCount) {
    QSignalSpy clicked(list_, &CMultiEditListCtrl::clickedAt);
    const QRect last = list_->visualRect(Index(4, 1));
    const QPoint below(last.center().x(), last.bottom() + 3);
    Press(below);
    ASSERT_EQ(clicked.count(), 1);
    int column = -1;
    EXPECT_EQ(list_->HitTestCell(clicked.at(0).at(0).toPoint(), &column), 5);
    EXPECT_EQ(column, 1);
    EXPECT_EQ(list_->Editor(), nullptr);

    list_->clear();
    Press(below);
    ASSERT_EQ(clicked.count(), 2);
    EXPECT_EQ(list_->HitTestCell(clicked.at(1).at(0).toPoint(), &column), -1);
}

TEST_F(EditListTest, RowAppendedBelowThePageIsScrolledIntoViewAndEdited) {
    for (int row = 5; row < 12; ++row) list_->InsertItem(row, QStringLiteral("A%1").arg(row));
    QCoreApplication::processEvents();
    const int appended = list_->InsertItem(list_->GetItemCount(), QString());
    CInPlaceEdit* editor = list_->EditCell(appended, 1);
    ASSERT_NE(editor, nullptr);
    const QRect cell = list_->visualRect(Index(appended, 1));
    EXPECT_GT(cell.bottom(), 0);
    EXPECT_LT(cell.top(), list_->viewport()->height());
    EXPECT_EQ(editor->geometry().topLeft(), QPoint(cell.left() + 4, cell.top() - 1));
    QTest::keyClicks(editor, QStringLiteral("neu@example.org"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(list_->GetItemText(appended, 1), QStringLiteral("neu@example.org"));
}

TEST_F(EditListTest, EscKeepsTheCellEnterClickElsewhereAndScrollStoreIt) {
    for (int row = 5; row < 30; ++row) list_->InsertItem(row, QStringLiteral("A%1").arg(row));
    QCoreApplication::processEvents();
    ASSERT_TRUE(list_->verticalScrollBar()->maximum() > 0);
    struct Ending {
        const char* what;
        std::function<void(CInPlaceEdit*)> end;
        bool stores;
    };
    const Ending endings[] = {
        {"Esc", [](CInPlaceEdit* e) { QTest::keyClick(e, Qt::Key_Escape); }, false},
        {"Enter", [](CInPlaceEdit* e) { QTest::keyClick(e, Qt::Key_Return); }, true},
        {"click elsewhere", [this](CInPlaceEdit*) { QTest::mouseClick(elsewhere_, Qt::LeftButton); }, true},
        {"scroll", [this](CInPlaceEdit*) {
             list_->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
         }, true},
    };
    for (const bool typed : {true, false}) {
        for (const Ending& ending : endings) {
            SCOPED_TRACE(testing::Message() << ending.what << (typed ? ", typed" : ", unchanged"));
            list_->verticalScrollBar()->setValue(0);
            list_->SetItemText(1, 1, QStringLiteral("alt"));
            QSignalSpy edited(list_, &CMultiEditListCtrl::cellEdited);
            QPointer<CInPlaceEdit> editor = OpenEditor(1, 1);
            ASSERT_NE(editor, nullptr);
            if (typed) QTest::keyClicks(editor, QStringLiteral("neu"));
            ending.end(editor);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(editor.isNull());
            const QString expected = ending.stores && typed ? QStringLiteral("neu") : QStringLiteral("alt");
            EXPECT_EQ(list_->GetItemText(1, 1), expected);
            ASSERT_EQ(edited.count(), ending.stores ? 1 : 0);
            if (ending.stores) {
                EXPECT_EQ(edited.at(0).at(0).toInt(), 1);
                EXPECT_EQ(edited.at(0).at(1).toInt(), 1);
                EXPECT_EQ(edited.at(0).at(2).toString(), expected);
            }
            EXPECT_TRUE(dialog_.isVisible());
        }
    }
    EXPECT_EQ(dialog_.result(), 0);
}

TEST_F(EditListTest, EditorKeepsEnterEscDeleteAndCtrlKeysFromTheDialog) {
    // The dialog's shortcuts work elsewhere.
    elsewhere_->setFocus();
    QTest::keyClick(elsewhere_, Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(ctrl_s_, 1);

    CInPlaceEdit* editor = OpenEditor(0, 1);
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_End);
    QTest::keyClick(editor, Qt::Key_Home);
    QTest::keyClick(editor, Qt::Key_Delete);
    QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(editor->text(), QStringLiteral("ext 0"));
    EXPECT_EQ(ctrl_s_, 1);
    EXPECT_EQ(delete_key_, 0);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_TRUE(dialog_.isVisible());
    EXPECT_EQ(dialog_.result(), 0);
    EXPECT_EQ(list_->GetItemText(0, 1), QStringLiteral("ext 0"));
    EXPECT_TRUE(list_->hasFocus());
}

TEST_F(EditListTest, TypingWidensTheEditorToTheClientEdgeAndNoFurther) {
    CInPlaceEdit* editor = OpenEditor(0, 1);
    ASSERT_NE(editor, nullptr);
    const int left = editor->x();
    const int client_right = list_->viewport()->width();
    const QFontMetrics metrics(list_->font());
    bool grew_to_text = false;
    int last_width = editor->width();
    QTest::keyClick(editor, Qt::Key_End);
    for (int i = 0; i < 60; ++i) {
        QTest::keyClick(editor, Qt::Key_W);
        const int needed = metrics.horizontalAdvance(editor->text()) + 5;
        const int right = editor->x() + editor->width();
        EXPECT_EQ(editor->x(), left);
        EXPECT_LE(right, client_right);
        EXPECT_GE(editor->width(), last_width);
        if (right < client_right && needed > 97) {
            EXPECT_EQ(editor->width(), needed);
            grew_to_text = true;
        }
        last_width = editor->width();
    }
    EXPECT_TRUE(grew_to_text);
    EXPECT_EQ(editor->x() + editor->width(), client_right);
    EXPECT_EQ(editor->height(), list_->visualRect(Index(0, 1)).height() + 3);
}

TEST_F(EditListTest, NarrowColumnsAndMissingCellsAreNotEdited) {
    list_->InsertColumn(3, "schmal", CMultiEditListCtrl::kFormatLeft, 4);
    list_->InsertColumn(4, "breiter", CMultiEditListCtrl::kFormatLeft, 5);
    ASSERT_EQ(list_->header()->sectionSize(3), 4);
    EXPECT_EQ(list_->EditCell(0, 3), nullptr);
    OpenEditor(1, 3);
    EXPECT_EQ(list_->Editor(), nullptr);
    EXPECT_EQ(list_->EditCell(0, 5), nullptr);
    EXPECT_EQ(list_->EditCell(0, -1), nullptr);
    EXPECT_EQ(list_->EditCell(-1, 1), nullptr);
    EXPECT_EQ(list_->EditCell(5, 1), nullptr);
    CInPlaceEdit* five = list_->EditCell(0, 4);
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(five->width(), 2);
}

TEST_F(EditListTest, ColumnBeyondTheClientScrollsIntoViewFirst) {
    list_->setGeometry(10, 10, 150, 170);
    QCoreApplication::processEvents();
    ASSERT_LT(list_->viewport()->width(), 160);
    ASSERT_EQ(list_->horizontalScrollBar()->value(), 0);
    CInPlaceEdit* editor = list_->EditCell(0, 2);
    ASSERT_NE(editor, nullptr);
    const int scrolled = list_->horizontalScrollBar()->value();
    EXPECT_GT(scrolled, 0);
    // Over the cell where it is now, also where the scroll bar stopped short.
    EXPECT_EQ(editor->x(), 160 - scrolled + 4);
    EXPECT_EQ(editor->x(), list_->visualRect(Index(0, 2)).left() + 4);
    EXPECT_LE(editor->x() + editor->width(), list_->viewport()->width());
}

TEST_F(EditListTest, EditorEndsQuietlyWhenItsRowIsGone) {
    QSignalSpy edited(list_, &CMultiEditListCtrl::cellEdited);
    CInPlaceEdit* editor = list_->EditCell(4, 1);
    ASSERT_NE(editor, nullptr);
    delete list_->takeTopLevelItem(4);
    QTest::keyClicks(editor, QStringLiteral("weg"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(edited.count(), 0);
    EXPECT_EQ(list_->GetItemCount(), 4);
}

TEST(EditList, OpenEditorDoesNotOutliveItsList) {
    QWidget window;
    window.resize(300, 200);
    auto* list = new CMultiEditListCtrl(&window);
    list->setGeometry(0, 0, 280, 180);
    list->InsertColumn(0, "a", CMultiEditListCtrl::kFormatLeft, 60);
    list->InsertColumn(1, "b", CMultiEditListCtrl::kFormatLeft, 60);
    list->InsertItem(0, "x");
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QPointer<CInPlaceEdit> editor = list->EditCell(0, 1);
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("y"));
    int stored = 0;
    QObject::connect(list, &CMultiEditListCtrl::cellEdited, [&stored] { ++stored; });
    delete list;
    EXPECT_TRUE(editor.isNull());
    EXPECT_EQ(stored, 0);
}

TEST_F(EditListTest, FirstColumnsLabelEditingIsStoredTheSameWay) {
    QSignalSpy edited(list_, &CMultiEditListCtrl::cellEdited);
    list_->setCurrentItem(list_->topLevelItem(2));
    list_->editItem(list_->topLevelItem(2), 0);
    auto* label = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(label, nullptr);
    label->selectAll();
    QTest::keyClicks(label, QStringLiteral("DB1.DBX0.0"));
    QTest::keyClick(label, Qt::Key_Return);
    QCoreApplication::processEvents();  // the item delegate commits queued
    EXPECT_EQ(list_->GetItemText(2, 0), QStringLiteral("DB1.DBX0.0"));
    ASSERT_EQ(edited.count(), 1);
    EXPECT_EQ(edited.at(0).at(0).toInt(), 2);
    EXPECT_EQ(edited.at(0).at(1).toInt(), 0);

    // Only the first column has it; off, nothing opens on a press either.
    list_->editItem(list_->topLevelItem(2), 1);
    EXPECT_EQ(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr);
    list_->SetEditLabels(false);
    OpenEditor(3, 1);
    EXPECT_EQ(list_->Editor(), nullptr);
}

}  // namespace
