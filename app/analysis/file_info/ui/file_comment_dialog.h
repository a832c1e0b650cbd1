#pragma once
// The program's file dialog for signal files: Qt's own file dialog with a
// comment field below it (template 161). In open mode the field shows,
// read-only, the comment of the file the user has selected; in save mode
// the comment handed in, editable, which GetComment gives back.
#include <QFileDialog>
#include <string>

class QLabel;
class QLineEdit;

namespace korvex::analysis {

// File-dialog flags the callers pass, with their common-dialog values.
inline constexpr int kOfnOverwritePrompt = 0x2;
inline constexpr int kOfnHideReadOnly = 0x4;
inline constexpr int kOfnNoChangeDir = 0x8;

inline constexpr int kMaxCommentFieldChars = 80;

class CFileCommentDialog : public QFileDialog {
public:
    // `comment`: the comment to show, null for none. `filter` in the form
    // "name|patterns|name|patterns|"; its extensions match without case.
    CFileCommentDialog(bool open, int kind, const std::string* comment, const std::string& default_extension,
                       const std::string* initial_name, int flags, const std::string& filter,
                       QWidget* parent = nullptr);

    std::string GetComment() const { return comment_; }
    // The chosen file (empty when none).
    std::string GetPathName() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnInitDialog();
    void OnFileNameChange(const QString& path);
    void OnFolderChange();

    int kind_;
    bool open_;
    std::string comment_;
    QLabel* label_ = nullptr;
    QLineEdit* edit_ = nullptr;
};

// Qt name filters of a "name|patterns|" filter whose patterns match without
// regard to case; the names show as given.
QStringList case_free_name_filters(const std::string& filter);

}  // namespace korvex::analysis
