#pragma once
// What dropping a toolbar button does, over two bar models: the Alt-drag on
// the bars and the drags of the toolbar options page share these rules.
#include <QImage>
#include <QSize>
#include <cstdint>

#include "shell/toolbars/toolbar_button.h"

// A bar as the drop rules see it.
class ToolbarModel {
public:
    virtual ~ToolbarModel() = default;
    virtual int ButtonCount() const = 0;
    virtual ToolButton ButtonAt(int index) const = 0;
    // A real separator: separator style, at most 8 pixels wide.
    virtual bool IsSeparator(int index) const = 0;
    // The owner's answers, non-zero meaning allowed.
    virtual int QueryInsert(const ToolButton& button, int index) = 0;
    virtual int QueryDelete(const ToolButton& button, int index) = 0;
    // Before `index`; -1 appends. False when the button could not go in.
    virtual bool InsertButton(int index, const ToolButton& button) = 0;
    virtual void DeleteButton(int index) = 0;
    virtual QSize ImageSize() const { return {16, 16}; }
    // The image over the face colour; null without that image.
    virtual QImage GetButtonBitmap(int image, QSize size) const = 0;
    virtual int AddButtonBitmap(const QImage& bitmap) = 0;  // -1 on failure
    virtual void CommitLayout() = 0;
};

// QueryDelete for the button at `index`; 0 when there is no such button.
int QueryDeleteButton(ToolbarModel& bar, int index);
// Deletes the separators at the bar's end that the owner lets go; a refused
// one stays and the walk goes on; stops at the first other button.
void RemoveTrailingSeparators(ToolbarModel& bar);

enum class DropKind { move, copy };
// Button `dragged` of `source` dropped before index `at` (-1: at the end) of
// `target`; a null target is a drop outside every bar, which removes the
// button from a move's source. A copy (from the options page's palette)
// leaves the source as it is. True when a bar changed.
bool DropButton(ToolbarModel& source, int dragged, ToolbarModel* target, int at, DropKind kind);
