#include "shell/toolbars/toolbar_layout.h"

#include <algorithm>
#include <vector>

#include "platform/registry.h"
#include "ui/pictures/pictures.h"

namespace {

constexpr const char* kButtonCount = "ButtonCount";
constexpr const char* kIds = "IDs";
// More buttons than all seven bars have together: not a layout we wrote.
constexpr int32_t kMaxStoredButtons = 256;

void put_le32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

uint32_t get_le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// The first button from `from` on that stands for the stored id.
int FindStored(const ToolbarModel& bar, int from, uint32_t id) {
    for (int j = from; j < bar.ButtonCount(); ++j) {
        const ToolButton b = bar.ButtonAt(j);
        if (id == 0 ? bool(b.style & kTbStyleSeparator) : (!(b.style & kTbStyleSeparator) && b.command == id))
            return j;
    }
    return -1;
}

// Puts the stored id at `pos`; false when nothing could stand there.
bool PlaceStored(ToolbarModel& bar, int pos, uint32_t id, const ForeignButtonImage& foreign) {
    const int found = FindStored(bar, pos, id);
    if (found == pos) return true;
    if (found > pos) {
        const ToolButton b = bar.ButtonAt(found);
        bar.DeleteButton(found);
        return bar.InsertButton(pos, b);
    }
    if (id == 0) return bar.InsertButton(pos, kNewSeparator);
    QImage bitmap;
    if (id > 0xFFFF || !foreign || !foreign(uint16_t(id), bitmap)) return false;
    const int image = bitmap.isNull() ? -1 : bar.AddButtonBitmap(bitmap);
    return bar.InsertButton(pos, ToolButton{uint16_t(id), image < 0 ? 0 : image, kTbEnabled, 0});
}

}  // namespace

std::string ToolbarLayoutKey(const char* title) {
    std::string key = "Software\\ORLEK\\VEXALOMITRON pro 5 - DEMO\\Toolbar\\";
    key += title;  // appended in place: see section_key in recent_files.cpp
    return key;
}

void SaveToolbarButtons(const ToolbarModel& bar, bool visible, const std::string& key, platform::Registry& store) {
    std::vector<uint8_t> count;
    if (!visible) {
        put_le32(count, uint32_t(-1));
        store.set_binary(key, kButtonCount, count.data(), count.size());
        return;
    }
    put_le32(count, uint32_t(bar.ButtonCount()));
    std::vector<uint8_t> ids;
    for (int i = 0; i < bar.ButtonCount(); ++i) {
        const ToolButton b = bar.ButtonAt(i);
        put_le32(ids, (b.style & kTbStyleSeparator) ? 0u : b.command);
    }
    store.set_binary(key, kButtonCount, count.data(), count.size());
    store.set_binary(key, kIds, ids.data(), ids.size());
}

LayoutLoad LoadToolbarButtons(ToolbarModel& bar, const std::string& key, platform::Registry& store,
                              const ForeignButtonImage& foreign) {
    if (!store.key_exists(key)) return LayoutLoad::defaults;
    int32_t count = 0;
    if (const auto value = store.get_binary(key, kButtonCount)) {
        if (value->size() != 4) return LayoutLoad::defaults;
        count = int32_t(get_le32(value->data()));
    }
    if (count <= 0) return LayoutLoad::hidden;
    if (count > kMaxStoredButtons) return LayoutLoad::defaults;
    const std::vector<uint8_t> ids = store.get_binary(key, kIds).value_or(std::vector<uint8_t>{});
    const int usable = std::min<int>(count, int(ids.size() / 4));
    if (usable == 0) return LayoutLoad::defaults;
    int pos = 0;
    for (int i = 0; i < usable; ++i)
        if (PlaceStored(bar, pos, get_le32(ids.data() + 4 * size_t(i)), foreign)) ++pos;
    while (bar.ButtonCount() > pos) bar.DeleteButton(bar.ButtonCount() - 1);
    return LayoutLoad::applied;
}

int FindToolbarResource(const int* resources, int count, uint16_t command) {
    if (command == 0) return -1;
    for (int i = 0; i < count; ++i) {
        const std::vector<uint16_t> ids = korvex::ui::toolbar_buttons(resources[i]);
        if (std::find(ids.begin(), ids.end(), command) != ids.end()) return i;
    }
    return -1;
}
