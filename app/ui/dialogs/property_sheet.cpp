#include "ui/dialogs/property_sheet.h"

#include <QHBoxLayout>
#include <QApplication>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include "ui/dialogs/dialog_kit.h"
#include "ui/resources/resource_ids.h"

namespace korvex::ui {

CPropertyPage::CPropertyPage(uint32_t template_id, QWidget* parent) : QWidget(parent), template_id_(template_id) {
    setObjectName(QStringLiteral("page%1").arg(template_id));
}

void CPropertyPage::SetModified(bool modified) { modified_ = modified; }

CPropertySheet::CPropertySheet(const QString& caption, QWidget* parent, int select_page)
    : QDialog(parent), first_page_(select_page) {
    setWindowTitle(caption);
}

void CPropertySheet::AddPage(CPropertyPage* page) {
    page->sheet_ = this;
    page->setParent(this);
    page->hide();
    pages_.push_back(page);
}

CPropertyPage* CPropertySheet::GetPage(int index) const {
    return index >= 0 && index < GetPageCount() ? pages_[size_t(index)] : nullptr;
}

int CPropertySheet::GetPageIndex(const CPropertyPage* page) const {
    for (int i = 0; i < GetPageCount(); ++i)
        if (pages_[size_t(i)] == page) return i;
    return -1;
}

void CPropertySheet::SetWizardMode() { wizard_ = true; }

void CPropertySheet::Build() {
    if (built_) return;
    built_ = true;
    auto* layout = new QVBoxLayout(this);
    if (wizard_) {
        stack_ = new QStackedWidget(this);
        for (CPropertyPage* p : pages_) stack_->addWidget(p);
        layout->addWidget(stack_);
    } else {
        tabs_ = new QTabWidget(this);
        for (CPropertyPage* p : pages_) tabs_->addTab(p, p->windowTitle());
        layout->addWidget(tabs_);
        QObject::connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
            // A page that refuses to be left keeps the tab.
            if (index != active_ && !Activate(index)) {
                const QSignalBlocker block(tabs_);
                tabs_->setCurrentIndex(active_);
            }
        });
    }
    auto* row = new QHBoxLayout;
    row->addStretch();
    const int ids[] = {kIdWizBack, kIdWizNext, kIdWizFinish, kIdOk, kIdCancel, kIdApply, kIdHelp};
    for (int id : ids) {
        auto* button = with_id(new QPushButton(this), id);
        row->addWidget(button);
        QObject::connect(button, &QPushButton::clicked, this, [this, id] { PressButton(id); });
        const bool wizard_button = id == kIdWizBack || id == kIdWizNext || id == kIdWizFinish;
        const bool tab_button = id == kIdOk || id == kIdApply;
        if ((wizard_button && !wizard_) || (tab_button && wizard_) || id == kIdHelp) button->hide();
    }
    layout->addLayout(row);
    apply_dialog_texts(this, res::kDlgPropertySheet);
    if (wizard_) SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    if (auto* apply = find_control<QPushButton>(this, kIdApply)) apply->setEnabled(false);
    Activate(first_page_ >= 0 && first_page_ < GetPageCount() ? first_page_ : 0);
}

void CPropertySheet::SetWizardButtons(unsigned flags) {
    Build();
    auto* back = find_control<QPushButton>(this, kIdWizBack);
    auto* next = find_control<QPushButton>(this, kIdWizNext);
    auto* finish = find_control<QPushButton>(this, kIdWizFinish);
    // Taken first: disabling the focused Next moves the focus on to Cancel.
    const QWidget* focus = QApplication::focusWidget();
    const bool forward_had_focus = focus == next || focus == finish;
    back->setEnabled(flags & PSWIZB_BACK);
    next->setEnabled(flags & PSWIZB_NEXT);
    const bool finish_shown = flags & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH);
    finish->setEnabled(flags & PSWIZB_FINISH);
    // The button that goes on takes the default, and the focus when one of
    // the two had it: left to Qt, the focus would go to Cancel, which is
    // auto-default and would take Enter, throwing every page's input away.
    QPushButton* shown = finish_shown ? finish : next;
    QPushButton* hidden = finish_shown ? next : finish;
    shown->setVisible(true);
    shown->setDefault(shown->isEnabled());
    if (forward_had_focus && shown->isEnabled()) shown->setFocus(Qt::OtherFocusReason);
    hidden->setDefault(false);
    hidden->setVisible(false);
}

void CPropertySheet::SetFinishText(const QString& text) {
    Build();
    find_control<QPushButton>(this, kIdWizFinish)->setText(text);
}

void CPropertySheet::RemoveApplyButton() {
    Build();
    find_control<QPushButton>(this, kIdApply)->hide();
}

bool CPropertySheet::SetActivePage(int index) {
    Build();
    return Activate(index);
}

bool CPropertySheet::Activate(int index) {
    CPropertyPage* page = GetPage(index);
    if (!page) return false;
    if (index == active_) return true;
    if (CPropertyPage* old = GetActivePage(); old && !old->OnKillActive()) return false;
    page->visited_ = true;
    if (!page->OnSetActive()) return false;
    active_ = index;
    if (stack_) stack_->setCurrentWidget(page);
    if (tabs_) {
        const QSignalBlocker block(tabs_);
        tabs_->setCurrentWidget(page);
    }
    return true;
}

void CPropertySheet::Commit() {
    for (CPropertyPage* p : pages_)
        if (p->visited_) {
            p->OnOK();
            p->modified_ = false;
        }
}

void CPropertySheet::Close(int result) { done(result); }

int CPropertySheet::PressButton(int id) {
    Build();
    auto* button = find_control<QPushButton>(this, id);
    if (!button || button->isHidden() || !button->isEnabled()) return 0;
    CPropertyPage* page = GetActivePage();
    auto go_to = [this](int answer, int neighbour) {
        if (answer == -1) return;
        int target = neighbour;
        if (answer != 0)
            for (int i = 0; i < GetPageCount(); ++i)
                if (pages_[size_t(i)]->TemplateId() == uint32_t(answer)) target = i;
        Activate(target);
    };
    switch (id) {
        case kIdOk:
            if (page && !page->OnKillActive()) return 0;
            Commit();
            Close(kIdOk);
            return kIdOk;
        case kIdWizFinish:
            if (page && !page->OnWizardFinish()) return 0;
            Commit();
            Close(kIdWizFinish);
            return kIdWizFinish;
        case kIdCancel:
            for (CPropertyPage* p : pages_)
                if (p->visited_) p->OnCancel();
            Close(kIdCancel);
            return kIdCancel;
        case kIdApply:
            if (page && !page->OnKillActive()) return 0;
            for (CPropertyPage* p : pages_)
                if (p->visited_ && p->modified_) {
                    p->OnOK();
                    p->modified_ = false;
                }
            return 0;
        case kIdWizNext:
            if (page) go_to(page->OnWizardNext(), active_ + 1);
            return 0;
        case kIdWizBack:
            if (page) go_to(page->OnWizardBack(), active_ - 1);
            return 0;
        default:
            return 0;
    }
}

int CPropertySheet::DoModal() {
    Build();
    return run_modal(*this);
}

}  // namespace korvex::ui
