// The condition grid's lists, selection, keys, moves, iterator and
// geometry, without widgets.
#include <gtest/gtest.h>

#include <array>

#include "config_dialogs/triggers/condition_grid_model.h"
#include "core/config/program_settings.h"
#include "trigger_test_support.h"

namespace {

using namespace korvex::config_dialogs;

class ConditionGridModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        korvex::core::g_address_display = 0;
        slot_ = trigger_test::fake_slot();
        for (size_t i = 0; i < signals_.size(); ++i) {
            names_[i] = "S" + std::to_string(i);
            trigger_test::make_signal(signals_[i], &slot_, names_[i].c_str(), kAddrTypeWord);
        }
        trigger_test::make_signal(bit_, &slot_, "E 1.0", kAddrTypeBit);
        // Short texts: 2 pixels a character.
        grid_.SetTextWidth([](const std::string& text) { return int(text.size()) * 2; });
        grid_.SetAsk([this](AddressRecord* signal, ConditionTexts* texts) {
            asked_.push_back(signal);
            if (!answer_) return false;
            *texts = *answer_;
            return true;
        });
    }
    AddressRecord* S(int i) { return &signals_[size_t(i)]; }
    void Single(int i) { ASSERT_EQ(grid_.AddSingle(S(i), &kTexts), 1); }
    void Group(int g, int i) { ASSERT_EQ(grid_.AddToGroup(g, S(i), &kTexts), 1); }
    // The signals of a list by index (-1 the singles).
    std::vector<int> List(int group) const {
        std::vector<int> out;
        for (int k = 0; const ConditionEntry* e = grid_.Entry(group, k); ++k) out.push_back(int(e->signal - signals_.data()));
        return out;
    }
    GridHit Sel() const { return grid_.Selection(); }

    const ConditionTexts kTexts{"=", "5", "0"};
    SoftDriverSlot slot_{};
    std::array<AddressRecord, 20> signals_{};
    std::array<std::string, 20> names_;
    AddressRecord bit_{};
    ConditionGridModel grid_;
    std::vector<AddressRecord*> asked_;
    const ConditionTexts* answer_ = nullptr;
};

TEST_F(ConditionGridModelTest, NewGridHasEmptySingleSlotOneEmptyGroupAndTheOrBlock) {
    EXPECT_EQ(grid_.SingleCount(), 0);
    EXPECT_EQ(grid_.GroupCount(), 1);
    EXPECT_EQ(grid_.GetConditionCount(), 0);
    EXPECT_EQ(Sel(), (GridHit{kHitSingle, -1, 0}));
    EXPECT_EQ(grid_.GetSingleRect(0), (GridRect{10, 10, 90, 30}));
    EXPECT_EQ(grid_.GetGroupEntryRect(0, 0), (GridRect{10, 40, 90, 60}));
    EXPECT_EQ(grid_.AndBlockRect(0), (GridRect{100, 40, 135, 85}));
    EXPECT_EQ(grid_.OrBlockRect(), (GridRect{145, 10, 180, 85}));
    EXPECT_TRUE(grid_.GetSingleRect(1).empty());
    EXPECT_TRUE(grid_.GetGroupEntryRect(1, 0).empty());
}

TEST_F(ConditionGridModelTest, GeometryFollowsEntriesAndTheWidestText) {
    Single(0), Single(1);
    Group(0, 2), Group(0, 3), Group(1, 4);
    // Groups start below the singles; a group of n entries takes 25n + 30.
    EXPECT_EQ(grid_.GroupTop(0), 90);
    EXPECT_EQ(grid_.GetGroupEntryRect(0, 2), (GridRect{10, 140, 90, 160}));
    EXPECT_EQ(grid_.GroupTop(1), 170);
    EXPECT_EQ(grid_.GroupTop(2), 225);
    EXPECT_EQ(grid_.AndBlockRect(0), (GridRect{100, 90, 135, 160}));
    EXPECT_EQ(grid_.AndBlockRect(1), (GridRect{100, 170, 135, 215}));
    EXPECT_EQ(grid_.OrBlockRect().bottom, 225 + 45);
    const struct {
        int x, y;
        GridHit hit;
    } hits[] = {{10, 10, {kHitSingle, -1, 0}}, {89, 79, {kHitSingle, -1, 2}}, {50, 32, {}},
                {50, 150, {kHitGroup, 0, 2}},  {50, 180, {kHitGroup, 1, 0}},  {90, 180, {}},
                {50, 230, {kHitGroup, 2, 0}},  {50, 250, {}}};
    for (const auto& h : hits) EXPECT_EQ(grid_.HitTest(h.x, h.y), h.hit) << h.x << "," << h.y;
    // A box text of 70 pixels or more widens boxes and moves the blocks.
    grid_.SetTextWidth([](const std::string& text) { return text.rfind("S4", 0) == 0 ? 100 : 10; });
    EXPECT_EQ(grid_.BoxRight(), 120);
    EXPECT_EQ(grid_.AndBlockX(), 130);
    EXPECT_EQ(grid_.OrBlockX(), 175);
    EXPECT_EQ(grid_.BoxText(*grid_.Entry(1, 0)), "S4 = 5");
}

TEST_F(ConditionGridModelTest, DropOnTheEmptyLastGroupMakesAGroupAndANewEmptyOne) {
    Single(0), Single(1);
    ASSERT_TRUE(grid_.Select(kHitSingle, -1, 0));
    ASSERT_EQ(grid_.MoveSelectedToGroup(0, 0), 1);
    EXPECT_EQ(List(-1), (std::vector<int>{1}));
    EXPECT_EQ(List(0), (std::vector<int>{0}));
    EXPECT_EQ(grid_.GroupCount(), 2);
    EXPECT_EQ(grid_.GroupSize(1), 0);
    EXPECT_EQ(Sel(), (GridHit{kHitGroup, 0, 0}));
    // A group refuses a signal it holds; the singles take it again.
    grid_.Select(kHitSingle, -1, 0);
    Group(0, 1);
    grid_.Select(kHitSingle, -1, 0);
    EXPECT_EQ(grid_.MoveSelectedToGroup(0, 1), 0);
    EXPECT_EQ(grid_.AddToGroup(0, S(0), &kTexts), 0);
    EXPECT_EQ(grid_.AddSingle(S(1), &kTexts), 1);
    EXPECT_EQ(grid_.AddToGroup(5, S(2), &kTexts), 0);
}

TEST_F(ConditionGridModelTest, DeletingMovesTheSelectionToTheEntryBefore) {
    Single(0), Single(1);
    Group(0, 2);
    Group(1, 3), Group(1, 4);
    struct Step {
        GridHit select;
        bool removed;
        GridHit after;
        int groups_after;
    } const steps[] = {
        {{kHitGroup, 1, 0}, true, {kHitGroup, 0, 0}, 3},    // entry 0 of two: to the group before
        {{kHitGroup, 1, 0}, true, {kHitGroup, 0, 0}, 2},    // the only entry: its group goes
        {{kHitGroup, 0, 0}, true, {kHitSingle, -1, 1}, 1},  // from group 0 to the last single
        {{kHitSingle, -1, 1}, true, {kHitSingle, -1, 0}, 1},
        {{kHitSingle, -1, 0}, true, {kHitSingle, -1, -1}, 1},
        {{kHitSingle, -1, 0}, false, {kHitSingle, -1, 0}, 1},  // the empty slot
    };
    for (const Step& s : steps) {
        grid_.Select(s.select.kind, s.select.group, s.select.index);
        EXPECT_EQ(grid_.DeleteSelected(), s.removed);
        EXPECT_EQ(Sel(), s.after);
        EXPECT_EQ(grid_.GroupCount(), s.groups_after);
    }
    EXPECT_EQ(grid_.GroupSize(0), 0);
}

TEST_F(ConditionGridModelTest, UpAndDownWalkTheSlotsAcrossTheEmptySingleSlot) {
    Single(0);
    Group(0, 1), Group(0, 2);
    struct Key {
        GridHit from;
        bool down;
        GridHit to;
    } const keys[] = {
        {{kHitSingle, -1, 1}, true, {kHitGroup, 0, 0}},  {{kHitGroup, 0, 0}, false, {kHitSingle, -1, 1}},
        {{kHitSingle, -1, 0}, true, {kHitSingle, -1, 1}}, {{kHitSingle, -1, 0}, false, {kHitSingle, -1, 0}},
        {{kHitGroup, 0, 1}, true, {kHitGroup, 0, 2}},    {{kHitGroup, 0, 2}, true, {kHitGroup, 1, 0}},
        {{kHitGroup, 1, 0}, false, {kHitGroup, 0, 2}},   {{kHitGroup, 1, 0}, true, {kHitGroup, 1, 0}},
    };
    for (const Key& k : keys) {
        grid_.Select(k.from.kind, k.from.group, k.from.index);
        k.down ? grid_.KeyDown() : grid_.KeyUp();
        EXPECT_EQ(Sel(), k.to) << k.from.group << "/" << k.from.index << (k.down ? " down" : " up");
    }
}

TEST_F(ConditionGridModelTest, MovesGoToTheEndOfTheTargetListAndStaySelected) {
    Group(0, 0), Group(0, 1), Group(0, 2);
    Group(1, 3);
    grid_.Select(kHitGroup, 0, 0);
    ASSERT_EQ(grid_.MoveSelectedToGroup(0, 1), 1);
    EXPECT_EQ(List(0), (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(Sel(), (GridHit{kHitGroup, 0, 2}));
    // The only entry of group 1 to group 2 (the empty one): group 1 goes.
    grid_.Select(kHitGroup, 1, 0);
    ASSERT_EQ(grid_.MoveSelectedToGroup(2, 0), 1);
    EXPECT_EQ(grid_.GroupCount(), 3);
    EXPECT_EQ(List(1), (std::vector<int>{3}));
    EXPECT_EQ(Sel(), (GridHit{kHitGroup, 1, 0}));
    ASSERT_EQ(grid_.MoveSelectedToSingles(0), 1);
    EXPECT_EQ(List(-1), (std::vector<int>{3}));
    EXPECT_EQ(grid_.GroupCount(), 2);
    EXPECT_EQ(Sel(), (GridHit{kHitSingle, -1, 0}));
    grid_.Select(kHitSingle, -1, 1);
    EXPECT_EQ(grid_.MoveSelectedToSingles(0), 0) << "nothing selected";
}

TEST_F(ConditionGridModelTest, TheGridRefusesASixteenthRow) {
    for (int i = 0; i < 14; ++i) Single(i);
    Group(0, 14), Group(0, 15);
    ASSERT_EQ(grid_.RowCount(), 15);
    EXPECT_EQ(grid_.AddSingle(S(16), &kTexts), 0);
    EXPECT_EQ(grid_.AddToGroup(1, S(16), &kTexts), 0);
    grid_.Select(kHitGroup, 0, 0);
    EXPECT_EQ(grid_.MoveSelectedToSingles(0), 0);
    EXPECT_EQ(grid_.MoveSelectedToGroup(1, 0), 0);
    grid_.Select(kHitSingle, -1, 3);
    EXPECT_EQ(grid_.MoveSelectedToGroup(1, 0), 1) << "a single into a new group keeps the row count";
    EXPECT_EQ(grid_.AddToGroup(0, S(16), &kTexts), 1) << "a filled group takes more";
    EXPECT_EQ(grid_.RowCount(), 15);
    EXPECT_EQ(grid_.GetConditionCount(), 17);
}

TEST_F(ConditionGridModelTest, CancelledDialogsAddNothingAndKeepTheOldSignal) {
    ASSERT_EQ(grid_.AddSingle(S(0)), 0);
    ASSERT_EQ(grid_.AddToGroup(0, S(0)), 0);
    EXPECT_EQ(grid_.GetConditionCount(), 0);
    EXPECT_EQ(grid_.GroupCount(), 1);
    EXPECT_EQ(asked_, (std::vector<AddressRecord*>{S(0), S(0)}));

    Single(1);
    Group(0, 2), Group(0, 3);
    EXPECT_EQ(grid_.ReplaceSingle(0, S(4)), 0);
    EXPECT_EQ(grid_.Entry(-1, 0)->signal, S(1));
    EXPECT_EQ(grid_.ReplaceGroupEntry(0, 0, S(5)), 0);
    EXPECT_EQ(grid_.Entry(0, 0)->signal, S(2));
    // A signal the group holds elsewhere is refused before any dialog.
    asked_.clear();
    const ConditionTexts taken{">", "12", "1"};
    answer_ = &taken;
    EXPECT_EQ(grid_.ReplaceGroupEntry(0, 0, S(3)), 0);
    EXPECT_TRUE(asked_.empty());
    EXPECT_EQ(grid_.ReplaceGroupEntry(0, 0, S(2)), 1) << "its own signal";
    EXPECT_EQ(grid_.ReplaceGroupEntry(0, 1, S(6)), 1);
    EXPECT_EQ(grid_.Entry(0, 1)->signal, S(6));
    EXPECT_EQ(grid_.Entry(0, 1)->texts.value, "12");
    EXPECT_EQ(Sel(), (GridHit{kHitGroup, 0, 1}));
    // A bit signal's condition is always "=", without tolerance.
    ASSERT_EQ(grid_.AddSingle(&bit_), 1);
    EXPECT_EQ(grid_.Entry(-1, 1)->texts.op, "=");
    EXPECT_EQ(grid_.Entry(-1, 1)->texts.tolerance, "");
    // Given texts longer than the grid's fields are cut to 99 characters.
    const ConditionTexts long_texts{"<>", std::string(150, '1'), std::string(120, '2')};
    ASSERT_EQ(grid_.AddSingle(S(7), &long_texts), 1);
    EXPECT_EQ(grid_.Entry(-1, 2)->texts.value.size(), 99u);
    EXPECT_EQ(grid_.Entry(-1, 2)->texts.tolerance.size(), 99u);
}

TEST_F(ConditionGridModelTest, IteratorGivesRowsOperatorsAndNumbersAndSkipsUnloadedDrivers) {
    trigger_test::make_signal(bit_, &slot_, "E 1.0", kAddrTypeBit);
    const ConditionTexts unequal{"<>", "7.5", "0.5"}, bit_one{"=", "1", ""};
    ASSERT_EQ(grid_.AddSingle(S(0), &unequal), 1);
    ASSERT_EQ(grid_.AddSingle(&bit_, &bit_one), 1);
    Group(0, 1), Group(0, 2);
    Group(1, 3);
    SoftDriverSlot unloaded = slot_;
    unloaded.hmodule = nullptr;
    S(2)->driver = &unloaded;

    struct Seen {
        AddressRecord* signal;
        int row;
        char op;
        double value, tolerance;
    };
    std::vector<Seen> seen;
    grid_.GetFirstCondition();
    ConditionValue v;
    while (AddressRecord* signal = grid_.GetNextCondition(&v)) seen.push_back({signal, v.row, v.op, v.value, v.tolerance});
    ASSERT_EQ(seen.size(), 4u);
    const Seen expected[] = {{S(0), 0, 'u', 7.5, 0.5}, {&bit_, 1, '=', 1, 0}, {S(1), 2, '=', 5, 0}, {S(3), 3, '=', 5, 0}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(seen[i].signal, expected[i].signal) << i;
        EXPECT_EQ(seen[i].row, expected[i].row) << i;
        EXPECT_EQ(seen[i].op, expected[i].op) << i;
        EXPECT_EQ(seen[i].value, expected[i].value) << i;
        EXPECT_EQ(seen[i].tolerance, expected[i].tolerance) << i;
    }
    EXPECT_EQ(grid_.GetNextCondition(&v), nullptr) << "stays at the end";
    grid_.GetFirstCondition();
    ASSERT_EQ(grid_.GetNextCondition(&v), S(0));
    EXPECT_EQ(v.box, grid_.GetSingleRect(0));
}

}  // namespace
