#pragma once
// What the status report's page routines draw on: a page of a given size
// in device pixels with fonts, opaque text, lines and fills. The printer
// and the report view implement it over Qt; tests over fixed metrics.
#include <cstdint>
#include <string>

namespace korvex::analysis {

struct PageRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

struct PageFont {
    std::string face;
    int height = 0;  // cell height in device pixels
    bool bold = false, italic = false;
};

class PageDevice {
public:
    virtual ~PageDevice() = default;

    virtual int PageWidth() const = 0;
    virtual int PageHeight() const = 0;
    virtual int LogPixelsY() const = 0;

    virtual void SelectFont(const PageFont& font) = 0;
    virtual int TextWidth(const std::string& text) = 0;
    // The selected font's cell height: the same for every text.
    virtual int TextHeight() = 0;
    // Black text with its top left at x, y on the background colour; only
    // what lies inside `clip` when one is given.
    virtual void DrawText(int x, int y, const std::string& text, const PageRect* clip = nullptr) = 0;
    // Returns the colour it replaces (COLORREF).
    virtual uint32_t SetBackground(uint32_t colorref) = 0;
    virtual void DrawLine(int x0, int y0, int x1, int y1) = 0;
    virtual void FrameRect(const PageRect& r) = 0;  // a black outline
    virtual void FillRect(const PageRect& r, uint32_t colorref) = 0;
    virtual uint32_t SystemColor(int index) = 0;

    // The document and its pages: a result of 0 or less is a failure.
    virtual int StartDoc(const std::string& name) = 0;
    virtual int StartPage() = 0;
    virtual int EndPage() = 0;
    virtual int EndDoc() = 0;
};

}  // namespace korvex::analysis
