#include "shell/toolbars/toolbar_drop.h"

int QueryDeleteButton(ToolbarModel& bar, int index) {
    if (index < 0 || index >= bar.ButtonCount()) return 0;
    return bar.QueryDelete(bar.ButtonAt(index), index);
}

void RemoveTrailingSeparators(ToolbarModel& bar) {
    for (int i = bar.ButtonCount() - 1; i >= 0 && bar.IsSeparator(i); --i)
        if (QueryDeleteButton(bar, i)) bar.DeleteButton(i);
}

namespace {

// Takes button `index` out of a move's source, and the separators left at
// the end when it was the last button.
void TakeOut(ToolbarModel& source, int index) {
    const bool last = index == source.ButtonCount() - 1;
    source.DeleteButton(index);
    if (last) RemoveTrailingSeparators(source);
}

bool DropOnItself(ToolbarModel& bar, int d, int c) {
    const int last = bar.ButtonCount() - 1;
    if (c == d + 1 || (c == -1 && d == last)) {
        // Its own right half: parted from its left neighbour.
        if (d <= 0 || bar.IsSeparator(d - 1) || !bar.QueryInsert(kNewSeparator, d)) return false;
        return bar.InsertButton(d, kNewSeparator);
    }
    if (c == d && d > 0) {
        // Its own left half: joined to its left neighbour.
        if (!bar.IsSeparator(d - 1) || !QueryDeleteButton(bar, d - 1)) return false;
        bar.DeleteButton(d - 1);
        return true;
    }
    const ToolButton button = bar.ButtonAt(d);
    if (!bar.QueryInsert(button, c < 0 ? bar.ButtonCount() : c)) return false;
    if (!bar.InsertButton(c, button)) return false;
    const int old_place = (c >= 0 && c <= d) ? d + 1 : d;
    bar.DeleteButton(old_place);
    if (d == last) RemoveTrailingSeparators(bar);
    return true;
}

bool DropOnOther(ToolbarModel& source, int d, ToolbarModel& target, int c, DropKind kind) {
    ToolButton button = source.ButtonAt(d);
    if (!target.QueryInsert(button, c < 0 ? target.ButtonCount() : c)) return false;
    const QImage bitmap = source.GetButtonBitmap(button.image, target.ImageSize());
    const int image = bitmap.isNull() ? -1 : target.AddButtonBitmap(bitmap);
    button.image = image < 0 ? 0 : image;
    button.state &= uint8_t(~(kTbPressed | kTbHidden));
    if (!target.InsertButton(c, button)) return false;
    if (kind == DropKind::move) {
        TakeOut(source, d);
        source.CommitLayout();
    }
    target.CommitLayout();
    return true;
}

}  // namespace

bool DropButton(ToolbarModel& source, int dragged, ToolbarModel* target, int at, DropKind kind) {
    if (dragged < 0 || dragged >= source.ButtonCount()) return false;
    if (!target) {
        if (kind == DropKind::copy) return false;
        TakeOut(source, dragged);
        source.CommitLayout();
        return true;
    }
    if (target != &source) return DropOnOther(source, dragged, *target, at, kind);
    if (kind == DropKind::copy || !DropOnItself(source, dragged, at)) return false;
    source.CommitLayout();
    return true;
}
