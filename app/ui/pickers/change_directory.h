#pragma once
// The folder picker: Qt's own (non-native) file dialog choosing folders,
// opened in the folder part of a path; OK takes the folder without any
// file check.
#include <QFileDialog>
#include <string>

namespace korvex::ui {

// Where the picker starts: the text before the last separator ('/' or
// '\'), or the whole text when it has none; the root keeps its '/'.
std::string change_directory_start(const std::string& path);

class CChangeDirectory : public QFileDialog {
public:
    explicit CChangeDirectory(const std::string& path, QWidget* parent = nullptr);

    // kIdOk with `folder` set to the chosen folder, or kIdCancel.
    int DoModal();
    // The chosen folder: the entry named in the name field or selected in
    // the list when it is a folder, else the folder the dialog shows.
    std::string ChosenFolder() const;

    std::string folder;

    void accept() override;  // no file check
};

}  // namespace korvex::ui
