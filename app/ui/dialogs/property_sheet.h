#pragma once
// One property sheet for every settings dialog, with a tab mode and a
// wizard mode (Back, Next, Finish 12325, Cancel). Pages keep their indexes
// in both modes. OK and Finish both run every visited page's OK handling.
#include <QDialog>
#include <QString>
#include <vector>

class QPushButton;
class QStackedWidget;
class QTabWidget;

namespace korvex::ui {

class CPropertySheet;

class CPropertyPage : public QWidget {
public:
    explicit CPropertyPage(uint32_t template_id, QWidget* parent = nullptr);
    uint32_t TemplateId() const { return template_id_; }
    CPropertySheet* Sheet() const { return sheet_; }

    // The page becomes active; false keeps the previous one.
    virtual bool OnSetActive() { return true; }
    // The page is left (another page, OK, Finish); false keeps it active.
    virtual bool OnKillActive() { return true; }
    virtual void OnOK() {}
    virtual void OnCancel() {}
    // 0 the neighbouring page, -1 stay, else the template id of the page to go to.
    virtual int OnWizardBack() { return 0; }
    virtual int OnWizardNext() { return 0; }
    // False keeps the sheet open.
    virtual bool OnWizardFinish() { return true; }

    void SetModified(bool modified = true);
    bool IsModified() const { return modified_; }

private:
    friend class CPropertySheet;
    uint32_t template_id_;
    CPropertySheet* sheet_ = nullptr;
    bool modified_ = false;
    bool visited_ = false;
};

// Wizard buttons.
inline constexpr unsigned PSWIZB_BACK = 1;
inline constexpr unsigned PSWIZB_NEXT = 2;
inline constexpr unsigned PSWIZB_FINISH = 4;
inline constexpr unsigned PSWIZB_DISABLEDFINISH = 8;

class CPropertySheet : public QDialog {
public:
    explicit CPropertySheet(const QString& caption, QWidget* parent = nullptr, int select_page = 0);

    // The sheet takes the page; pages are added before it runs.
    void AddPage(CPropertyPage* page);
    int GetPageCount() const { return int(pages_.size()); }
    CPropertyPage* GetPage(int index) const;
    CPropertyPage* GetActivePage() const { return GetPage(active_); }
    int GetActiveIndex() const { return active_; }
    int GetPageIndex(const CPropertyPage* page) const;
    bool SetActivePage(int index);

    void SetWizardMode();
    bool IsWizard() const { return wizard_; }
    void SetWizardButtons(unsigned flags);
    void SetFinishText(const QString& text);
    // Hides the Apply button of the tab mode.
    void RemoveApplyButton();

    // Runs the sheet modally (through the dialog runner): IDOK, ID_WIZFINISH
    // (12325) or IDCANCEL.
    int DoModal();
    // The user presses a button (OK, Cancel, Apply, Back, Next, Finish, by
    // id); returns the sheet's result when it closed, else 0.
    int PressButton(int id);

private:
    void Build();
    bool Activate(int index);
    void Close(int result);
    void Commit();

    std::vector<CPropertyPage*> pages_;
    int active_ = -1;
    int first_page_;
    bool wizard_ = false;
    bool built_ = false;
    QTabWidget* tabs_ = nullptr;
    QStackedWidget* stack_ = nullptr;
};

}  // namespace korvex::ui
