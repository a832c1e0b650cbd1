// The drop rules of toolbar buttons on plain bar models, and a bar's button
// layout in a private store.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "shell/toolbars/toolbar_drop.h"
#include "shell/toolbars/toolbar_layout.h"

namespace {

// A bar written as letters, '|' a separator: "A B | C". Each letter has an
// image of its own colour.
class BarModel : public ToolbarModel {
public:
    explicit BarModel(const std::string& layout) {
        for (char ch : layout) {
            if (ch == ' ') continue;
            if (ch == '|') {
                buttons.push_back(kNewSeparator);
                continue;
            }
            buttons.push_back({uint16_t(ch), AddButtonBitmap(Picture(ch)), kTbEnabled, 0});
        }
    }
    static QImage Picture(char ch) {
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(QColor::fromHsv((ch * 37) % 360, 200, 200));
        return image;
    }
    std::string Layout() const {
        std::string s;
        for (const ToolButton& b : buttons) {
            if (!s.empty()) s += ' ';
            s += (b.style & kTbStyleSeparator) ? '|' : char(b.command);
        }
        return s;
    }
    int ButtonCount() const override { return int(buttons.size()); }
    ToolButton ButtonAt(int index) const override { return buttons[size_t(index)]; }
    bool IsSeparator(int index) const override {
        return index >= 0 && index < ButtonCount() && (buttons[size_t(index)].style & kTbStyleSeparator) &&
               buttons[size_t(index)].image <= kSeparatorWidth;
    }
    int QueryInsert(const ToolButton&, int) override { return allow_insert; }
    int QueryDelete(const ToolButton&, int) override { return allow_delete; }
    bool InsertButton(int index, const ToolButton& button) override {
        if (index < 0 || index > ButtonCount()) index = ButtonCount();
        buttons.insert(buttons.begin() + index, button);
        return true;
    }
    void DeleteButton(int index) override { buttons.erase(buttons.begin() + index); }
    QImage GetButtonBitmap(int image, QSize) const override {
        return image >= 0 && image < int(images.size()) ? images[size_t(image)] : QImage();
    }
    int AddButtonBitmap(const QImage& bitmap) override {
        images.push_back(bitmap);
        return int(images.size()) - 1;
    }
    void CommitLayout() override { ++commits; }

    std::vector<ToolButton> buttons;
    std::vector<QImage> images;
    int allow_insert = 1, allow_delete = 1, commits = 0;
};

enum Where { kSame, kOther, kOutside };

TEST(ToolbarDrop, RulesOverTwoBars) {
    struct Case {
        const char* what;
        const char* source;
        int dragged;
        Where where;
        int at;
        DropKind kind;
        const char* source_after;
        const char* target_after;  // the other bar, "X Y" before
    } cases[] = {
        {"own right half: separated", "A B C", 1, kSame, 2, DropKind::move, "A | B C", "X Y"},
        {"own right half of the first: nothing", "A B C", 0, kSame, 1, DropKind::move, "A B C", "X Y"},
        {"own right half after a separator: nothing", "A | B C", 2, kSame, 3, DropKind::move, "A | B C", "X Y"},
        {"own right half of the last", "A B C", 2, kSame, -1, DropKind::move, "A B | C", "X Y"},
        {"own left half: joined", "A | B C", 2, kSame, 2, DropKind::move, "A B C", "X Y"},
        {"own left half without a separator: nothing", "A B C", 1, kSame, 1, DropKind::move, "A B C", "X Y"},
        {"moved further along", "A B C D", 0, kSame, 3, DropKind::move, "B C A D", "X Y"},
        {"moved back", "A B C D", 3, kSame, 1, DropKind::move, "A D B C", "X Y"},
        {"moved to the end", "A B C D", 1, kSame, -1, DropKind::move, "A C D B", "X Y"},
        {"last moved away leaves no separator", "A B | C", 3, kSame, 0, DropKind::move, "C A B", "X Y"},
        {"outside: removed", "A B C", 1, kOutside, -1, DropKind::move, "A C", "X Y"},
        {"outside: the last and its separator", "A B | C", 3, kOutside, -1, DropKind::move, "A B", "X Y"},
        {"another bar: moved", "A B C", 1, kOther, 1, DropKind::move, "A C", "X B Y"},
        {"another bar at its end", "A B C", 0, kOther, -1, DropKind::move, "B C", "X Y A"},
        {"another bar: the last and its separator", "A | B", 2, kOther, 0, DropKind::move, "A", "B X Y"},
        {"palette copy removes nothing", "A B C", 1, kOther, 1, DropKind::copy, "A B C", "X B Y"},
        {"palette copy outside does nothing", "A B C", 1, kOutside, -1, DropKind::copy, "A B C", "X Y"},
        {"a dragged index outside the bar", "A B C", 5, kOther, 0, DropKind::move, "A B C", "X Y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BarModel source(c.source), other("X Y");
        ToolbarModel* target = c.where == kSame ? &source : c.where == kOther ? &other : nullptr;
        const ToolButton dragged = c.dragged < source.ButtonCount() ? source.ButtonAt(c.dragged) : ToolButton{};
        const bool changed = DropButton(source, c.dragged, target, c.at, c.kind);
        EXPECT_EQ(source.Layout(), c.source_after);
        EXPECT_EQ(other.Layout(), c.target_after);
        const bool expect_change = source.Layout() != c.source || other.Layout() != "X Y";
        EXPECT_EQ(changed, expect_change);
        if (c.where == kOther && other.Layout() != "X Y") {
            // The button came with its own picture, now in the target's list.
            const int at = c.at < 0 ? other.ButtonCount() - 1 : c.at;
            const ToolButton added = other.ButtonAt(at);
            EXPECT_EQ(added.command, dragged.command);
            EXPECT_EQ(other.GetButtonBitmap(added.image, {16, 16}), BarModel::Picture(char(dragged.command)));
            EXPECT_EQ(other.commits, 1);
        }
    }
}

TEST(ToolbarDrop, RefusedQueriesChangeNothing) {
    BarModel source("A | B C"), other("X Y");
    other.allow_insert = 0;
    EXPECT_FALSE(DropButton(source, 2, &other, 0, DropKind::move));
    source.allow_insert = 0;
    EXPECT_FALSE(DropButton(source, 3, &source, 0, DropKind::move));
    EXPECT_FALSE(DropButton(source, 3, &source, 4, DropKind::move));
    source.allow_delete = 0;
    EXPECT_FALSE(DropButton(source, 2, &source, 2, DropKind::move));
    EXPECT_EQ(source.Layout(), "A | B C");
    EXPECT_EQ(other.Layout(), "X Y");

    // A refused separator at the end stays; the walk goes past it.
    int asked = 0;
    struct Picky : BarModel {
        using BarModel::BarModel;
        int* asked = nullptr;
        int QueryDelete(const ToolButton&, int index) override { return ++*asked, index != 2 ? 1 : 0; }
    } picky("A | |");
    picky.asked = &asked;
    RemoveTrailingSeparators(picky);
    EXPECT_EQ(picky.Layout(), "A |");
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(QueryDeleteButton(picky, 7), 0);
}

// ---- layout storage ----------------------------------------------------------------

class ToolbarLayoutTest : public ::testing::Test {
protected:
    void SetUp() override { platform::Registry::instance().delete_key(key_); }
    void TearDown() override { platform::Registry::instance().delete_key(key_); }
    platform::Registry& store() { return platform::Registry::instance(); }
    void PutCount(const std::vector<uint8_t>& bytes) { store().set_binary(key_, "ButtonCount", bytes.data(), bytes.size()); }
    void PutIds(const std::vector<uint32_t>& ids, size_t extra = 0) {
        std::vector<uint8_t> bytes;
        for (uint32_t id : ids)
            for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(id >> (8 * i)));
        bytes.resize(bytes.size() + extra, 0xEE);
        store().set_binary(key_, "IDs", bytes.data(), bytes.size());
    }
    static std::vector<uint8_t> Le(int32_t v) {
        return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(uint32_t(v) >> 24)};
    }
    // Buttons of "other bars": 'Z' has a picture, 'Q' none holds.
    static bool Foreign(uint16_t command, QImage& bitmap) {
        if (command != 'Z') return false;
        bitmap = BarModel::Picture('Z');
        return true;
    }

    const std::string key_ = ToolbarLayoutKey("Testleiste");
};

TEST_F(ToolbarLayoutTest, KeyNamesTheBarUnderTheProgramsToolbarKey) {
    EXPECT_EQ(ToolbarLayoutKey("Signaldatei"), "Software\\ORLEK\\VEXALOMITRON pro 5 - DEMO\\Toolbar\\Signaldatei");
}

TEST_F(ToolbarLayoutTest, RoundTripAndHiddenBar) {
    BarModel bar("A | B C");
    SaveToolbarButtons(bar, true, key_, store());
    EXPECT_EQ(*store().get_binary(key_, "ButtonCount"), Le(4));
    EXPECT_EQ(store().get_binary(key_, "IDs")->size(), 16u);
    BarModel fresh("C B A");
    EXPECT_EQ(LoadToolbarButtons(fresh, key_, store(), Foreign), LayoutLoad::applied);
    EXPECT_EQ(fresh.Layout(), "A | B C");

    // Hidden at close: -1, the ids kept; the next start keeps the defaults
    // and hides the bar.
    const auto ids_before = store().get_binary(key_, "IDs");
    BarModel changed("C");
    SaveToolbarButtons(changed, false, key_, store());
    EXPECT_EQ(*store().get_binary(key_, "ButtonCount"), Le(-1));
    EXPECT_EQ(store().get_binary(key_, "IDs"), ids_before);
    BarModel next("A B C");
    EXPECT_EQ(LoadToolbarButtons(next, key_, store(), Foreign), LayoutLoad::hidden);
    EXPECT_EQ(next.Layout(), "A B C");
}

TEST_F(ToolbarLayoutTest, StoredLayoutsAreRebuilt) {
    struct Case {
        const char* what;
        std::vector<uint32_t> ids;
        const char* after;
    } cases[] = {
        {"two extra separators", {'A', 0, 'B', 0, 'C', 0}, "A | B | C |"},
        {"fewer ids: the rest removed", {'C', 'A'}, "C A"},
        {"a foreign button", {'A', 'Z', 'B', 'C'}, "A Z B C"},
        {"an id no bar holds is skipped", {'A', 'Q', 'B', 0x12345678}, "A B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PutCount(Le(int32_t(c.ids.size())));
        PutIds(c.ids);
        BarModel bar("A B C");
        EXPECT_EQ(LoadToolbarButtons(bar, key_, store(), Foreign), LayoutLoad::applied);
        EXPECT_EQ(bar.Layout(), c.after);
        for (const ToolButton& b : bar.buttons) {
            if (b.command == 'Z') {
                EXPECT_EQ(bar.GetButtonBitmap(b.image, {16, 16}), BarModel::Picture('Z'));
            }
        }
    }
}

TEST_F(ToolbarLayoutTest, DamagedValuesKeepTheDefaults) {
    struct Case {
        const char* what;
        std::vector<uint8_t> count;  // empty: not written
        std::vector<uint32_t> ids;
        size_t extra_bytes;
        LayoutLoad expected;
        const char* after;
    } cases[] = {
        {"count of 2 bytes", {3, 0}, {'C', 'B', 'A'}, 0, LayoutLoad::defaults, "A B C"},
        {"count of 8 bytes", {3, 0, 0, 0, 0, 0, 0, 0}, {'C', 'B', 'A'}, 0, LayoutLoad::defaults, "A B C"},
        {"huge count", {0xFF, 0xFF, 0xFF, 0x7F}, {'C', 'B', 'A'}, 0, LayoutLoad::defaults, "A B C"},
        {"no count: hidden", {}, {'C', 'B', 'A'}, 0, LayoutLoad::hidden, "A B C"},
        {"count 0: hidden", {0, 0, 0, 0}, {}, 0, LayoutLoad::hidden, "A B C"},
        {"ids shorter than the count", {5, 0, 0, 0}, {'C', 'B'}, 0, LayoutLoad::applied, "C B"},
        {"odd-length ids: the whole ones", {3, 0, 0, 0}, {'C', 'A'}, 3, LayoutLoad::applied, "C A"},
        {"no ids at all", {3, 0, 0, 0}, {}, 0, LayoutLoad::defaults, "A B C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store().delete_key(key_);
        if (!c.count.empty()) PutCount(c.count);
        if (!c.ids.empty() || c.extra_bytes) PutIds(c.ids, c.extra_bytes);
        BarModel bar("A B C");
        EXPECT_EQ(LoadToolbarButtons(bar, key_, store(), Foreign), c.expected);
        EXPECT_EQ(bar.Layout(), c.after);
    }
    BarModel untouched("A B C");
    store().delete_key(key_);
    EXPECT_EQ(LoadToolbarButtons(untouched, key_, store(), Foreign), LayoutLoad::defaults);
}

TEST(ToolbarResources, FirstResourceWithTheCommand) {
    const int resources[] = {230, 231, 232, 233, 234, 235, 236};
    EXPECT_EQ(FindToolbarResource(resources, 7, 32804), 1);
    EXPECT_EQ(FindToolbarResource(resources, 7, 32900), 6);
    EXPECT_EQ(FindToolbarResource(resources, 7, 57650), 0);
    EXPECT_EQ(FindToolbarResource(resources, 7, 12345), -1);
    EXPECT_EQ(FindToolbarResource(resources, 7, 0), -1);
    EXPECT_EQ(FindToolbarResource(resources, 3, 32900), -1);
}

}  // namespace
