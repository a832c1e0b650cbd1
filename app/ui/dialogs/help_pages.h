#pragma once
// The help as HTML pages: the help file "NAME.HLP" is read from "NAME.html"
// (or ".htm", any case) in the help folder (platform::help_dir); a context
// id picks the page's anchor of that id, written "0x1805B". The page shows in
// the program's help window.
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <functional>
#include <string>

#include "ui/dialogs/help_service.h"

class QTextBrowser;

namespace korvex::ui {

// The page of help file `help_file` (only its name counts); empty when the
// help folder has none.
QString help_page_for(const std::string& help_file);
// The anchor a context id opens.
QString help_anchor(uint32_t context);
// Where a help window of `size` shows beside the window `helped` (frame
// rectangles) on a screen's area: right of it, else left of it, narrowed
// to the room there down to half its width, else at the side with more
// room, over it; within the area and level with the window's top.
QRect help_place_beside(const QRect& helped, const QSize& size, const QRect& area);

class HtmlHelp final : public HelpService {
public:
    // `application_help_file`: the application's help file at the time of a
    // call (it follows the language).
    explicit HtmlHelp(std::function<std::string()> application_help_file);
    ~HtmlHelp() override;

    void WinHelp(uint32_t data, int command) override { Launch(data, command); }
    bool Launch(uint32_t data, int command) override;
    bool LaunchFile(const std::string& file, uint32_t data, int command) override;
    void LanguageChanged() override;

    // The help window, null until a page was shown; a closed one is hidden.
    QTextBrowser* Window() const;

private:
    std::function<std::string()> application_help_file_;
    struct Viewer;
    Viewer* viewer_;
};

}  // namespace korvex::ui
