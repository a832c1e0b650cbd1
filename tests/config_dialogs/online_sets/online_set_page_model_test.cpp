// The online-set page's logic over a real store and computed-signal table,
// without widgets: the sets, the staged display modes, adding, removing,
// writing back, sorting and the texts.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "config_dialogs/online_sets/online_set_page_model.h"
#include "core/config/config_chunk.h"
#include "core/config/program_settings.h"
#include "core/config/program_state.h"
#include "core/config/project_config.h"
#include "core/triggers/pseudo_signals.h"
#include "core/shared_helpers.h"
#include "ui/resources/resource_source.h"
#include "ui_test_support.h"

namespace {

using namespace korvex;
using config_dialogs::MemberListLogic;
using config_dialogs::OnlineSetPageModel;
using ui::test::ScriptedUser;
namespace oi = config_dialogs::oi;

std::vector<unsigned> codes_of(const std::vector<ScriptedUser::Box>& boxes) {
    std::vector<unsigned> out;
    for (const auto& box : boxes) {
        const int at = box.text.indexOf(QStringLiteral("0x"));
        out.push_back(at < 0 ? 0u : box.text.mid(at + 2, 8).toUInt(nullptr, 16));
    }
    return out;
}

class OnlineSetModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::ResourceSource::instance().UseBuiltIn();
        saved_settings_ = core::g_settings_block;
        std::memcpy(saved_modes_, core::g_window_display_mode, sizeof saved_modes_);
        std::memset(core::g_window_display_mode, 1, sizeof saved_modes_);
        core::g_signal_bin_default = 15;
        core::g_signal_reg_default = 100;
        core::g_address_display = 0;
        saved_config_ = core::g_project_config;
        saved_computed_ = core::g_computed_signals;
        config_ = std::make_unique<core::CProjectConfig>();
        core::g_project_config = config_.get();
        table_ = std::make_unique<core::CPseudoSignalTable>(config_->live());
        core::g_computed_signals = table_.get();
        SetCount(1);
        config_->BeginEdit();
        core::g_project_modified = 0;
        user_ = std::make_unique<ScriptedUser>();
        logic_.Scroll().client_height = 400;
        logic_.Layout().SetColumns(60, 300);
    }
    void TearDown() override {
        model_.reset();
        user_.reset();
        config_->EndEdit(false);
        core::g_computed_signals = saved_computed_;
        core::g_project_config = saved_config_;
        core::g_settings_block = saved_settings_;
        std::memcpy(core::g_window_display_mode, saved_modes_, sizeof saved_modes_);
        core::g_project_modified = 0;
    }
    core::ProjectConfigRecord& Edited() { return *config_->edited(); }
    // Live sets named "Set 0", "Set 1", ...
    void SetCount(int n) {
        core::ProjectConfigRecord& r = *config_->live();
        r.online_set_count = int16_t(n);
        for (int s = 0; s < n; ++s) {
            std::snprintf(r.online_sets[size_t(s)].name, 50, "Set %d", s);
            r.online_sets[size_t(s)].flags_word = 2;
            r.online_sets[size_t(s)].time_scale = 0.005f;
        }
    }
    AddressRecord* Signal(const char* address, bool bit, int set = -1, int top = 0, int bottom = 0) {
        core::ProjectConfigRecord& r = Edited();
        AddressRecord& rec = r.address_records[size_t(r.signal_count++)];
        std::strcpy(rec.address, address);
        std::strcpy(rec.symbol, address);
        rec.type = bit ? kAddrTypeBit : kAddrTypeWord;
        rec.reference_count = 1;
        if (set >= 0) {
            rec.positions[set] = ++r.online_sets[size_t(set)].member_count;
            rec.row_top[set] = int16_t(top);
            rec.row_bottom[set] = int16_t(bottom);
        }
        return &rec;
    }
    OnlineSetPageModel& Model(int first = 0) {
        model_ = std::make_unique<OnlineSetPageModel>(logic_, first);
        logic_.SetNotify([this] { model_->OnMembersChanged(); });
        Show();
        return *model_;
    }
    void Show() {
        model_->FillSignalList();
        model_->FillCombo();
        model_->FillMemberList();
        model_->ShowTime();
    }
    std::vector<std::string> Offered() const {
        std::vector<std::string> out;
        for (const auto& o : model_->Offered()) out.push_back(o.record->address);
        return out;
    }

    std::unique_ptr<core::CProjectConfig> config_;
    std::unique_ptr<core::CPseudoSignalTable> table_;
    MemberListLogic logic_{15, 100};
    std::unique_ptr<OnlineSetPageModel> model_;
    std::unique_ptr<ScriptedUser> user_;  // a box nobody expects is escaped
    core::SettingsBlock saved_settings_;
    uint8_t saved_modes_[core::kWindowCount];
    core::CProjectConfig* saved_config_ = nullptr;
    core::CPseudoSignalTable* saved_computed_ = nullptr;
};

TEST_F(OnlineSetModelTest, NewCreatesTheTwentyFifthSetAndRefusesTheTwentySixth) {
    config_->EndEdit(false);
    SetCount(24);
    config_->BeginEdit();
    OnlineSetPageModel& m = Model(3);
    ScriptedUser& user = *user_;
    user.Answer(1);
    user.Answer(1);
    EXPECT_EQ(m.NewSet(), 24);
    EXPECT_EQ(m.SetName(24), "Onlinefenster 25");
    EXPECT_TRUE(m.SetShown(24));
    EXPECT_EQ(m.CurrentSet(), 24);
    EXPECT_EQ(core::g_project_modified, 1);
    core::g_project_modified = 0;
    m.CopySet();
    EXPECT_EQ(m.NewSet(), -1);
    EXPECT_EQ(m.PasteSet(), -1);
    EXPECT_EQ(codes_of(user.Seen()), (std::vector<unsigned>{oi::kMsgTooManySets, oi::kMsgTooManySets}));
    EXPECT_EQ(m.SetCount(), 25);
    EXPECT_EQ(m.CurrentSet(), 24);
    EXPECT_EQ(core::g_project_modified, 0);
}

TEST_F(OnlineSetModelTest, DeletingSetsMovesOrDropsTheCopiedSet) {
    config_->EndEdit(false);
    SetCount(4);
    config_->BeginEdit();
    OnlineSetPageModel& m = Model(0);
    ScriptedUser& user = *user_;
    m.SwitchTo(2);
    m.CopySet();  // "Set 2"
    m.SwitchTo(0);
    user.Answer(7);  // No: nothing happens
    EXPECT_FALSE(m.DeleteSet());
    EXPECT_EQ(m.SetCount(), 4);
    user.Answer(6);
    EXPECT_TRUE(m.DeleteSet());  // a set before the copied one
    EXPECT_EQ(m.CopiedSet(), 1);
    EXPECT_EQ(m.SetName(m.CopiedSet()), "Set 2");
    m.SwitchTo(1);
    user.Answer(6);
    EXPECT_TRUE(m.DeleteSet());  // the copied set itself
    EXPECT_FALSE(m.CanPaste());
    EXPECT_EQ(m.PasteSet(), -1);
    EXPECT_EQ(m.SetCount(), 2);
    EXPECT_EQ(m.SetName(m.CurrentSet()), "Set 3");  // the one that moved into its place
    user.Answer(6);
    m.DeleteSet();
    user.Answer(1);
    EXPECT_FALSE(m.DeleteSet());  // the only set
    EXPECT_EQ(codes_of(user.Seen()), (std::vector<unsigned>{oi::kMsgDeleteSet, oi::kMsgDeleteSet, oi::kMsgDeleteSet,
                                                             oi::kMsgDeleteSet, oi::kMsgOnlySet}));
    EXPECT_EQ(m.SetCount(), 1);
}

TEST_F(OnlineSetModelTest, PasteCopiesRowsAndValuesButNoColoursNoWindowAndStagesTheDisplayMode) {
    core::OnlineSet& original = Edited().online_sets[0];
    const std::string name39(39, 'N');
    std::strcpy(original.name, name39.c_str());
    original.window_index = 3;
    original.window = &original;
    original.markers.push_back({});
    original.markers[0].text = "Note";
    original.measurements.push_back({0, 1, 10, 20});
    AddressRecord* a = Signal("MW 10", false, 0, 5, 90);
    AddressRecord* b = Signal("E 1.0", true, 0, 95, 110);
    Signal("E 1.1", true);
    a->colours[0] = 0x0000FF;
    a->colours[1] = 0x00FF00;
    core::g_window_display_mode[0] = 2;
    OnlineSetPageModel& m = Model(0);
    EXPECT_FALSE(m.Graphic());
    m.CopySet();
    ASSERT_EQ(m.PasteSet(), 1);
    const core::OnlineSet& copy = Edited().online_sets[1];
    EXPECT_EQ(m.SetName(1), "Kopie von " + name39);
    EXPECT_EQ(m.SetName(1).size(), 49u);
    EXPECT_EQ(copy.window_index, -1);
    EXPECT_EQ(copy.window, nullptr);
    ASSERT_EQ(copy.markers.size(), 1u);
    EXPECT_EQ(copy.markers[0].text, "Note");
    ASSERT_EQ(copy.measurements.size(), 1u);
    EXPECT_NE(copy.markers.data(), original.markers.data());
    for (const AddressRecord* r : {a, b}) {
        EXPECT_EQ(r->positions[1], r->positions[0]) << r->address;
        EXPECT_EQ(r->row_top[1], r->row_top[0]) << r->address;
        EXPECT_EQ(r->row_bottom[1], r->row_bottom[0]) << r->address;
    }
    EXPECT_EQ(a->colours[1], 0x00FF00);  // the colour the signal had for the new set
    EXPECT_EQ(m.CurrentSet(), 1);
    EXPECT_EQ(logic_.Layout().Count(), 2);
    EXPECT_FALSE(m.Graphic());  // the copied set's display mode, staged
    EXPECT_EQ(core::g_window_display_mode[1], 1);
    m.CommitDisplayModes();
    EXPECT_EQ(core::g_window_display_mode[1], 2);
}

TEST_F(OnlineSetModelTest, DisplayModesMoveWithDeleteAndReachTheProgramOnlyOnCommit) {
    config_->EndEdit(false);
    SetCount(3);
    config_->BeginEdit();
    core::g_window_display_mode[2] = 2;
    OnlineSetPageModel& m = Model(0);
    ScriptedUser& user = *user_;
    user.Answer(6);
    m.OnDisplayMode(2);
    EXPECT_EQ(core::g_project_modified, 1);
    m.SwitchTo(1);
    ASSERT_TRUE(m.DeleteSet());  // set 1 goes, set 2 moves into its place
    EXPECT_EQ(m.DisplayMode(0), 2);
    EXPECT_EQ(m.DisplayMode(1), 2);
    EXPECT_FALSE(m.Graphic());
    EXPECT_EQ(core::g_window_display_mode[0], 1);
    m.CommitDisplayModes();
    EXPECT_EQ(core::g_window_display_mode[0], 2);
    EXPECT_EQ(core::g_window_display_mode[1], 2);
}

TEST_F(OnlineSetModelTest, AddAllStopsBeforeTheStoredRowRangeAndKeepsTheRestListed) {
    for (int i = 0; i < 400; ++i) Signal(("MW " + std::to_string(1000 + i)).c_str(), false);
    OnlineSetPageModel& m = Model(0);
    ScriptedUser& user = *user_;
    user.Answer(1);
    const int added = m.AddAll();
    EXPECT_GT(added, 300);
    EXPECT_LT(added, 400);
    EXPECT_EQ(int(m.Offered().size()), 400 - added);
    EXPECT_EQ(codes_of(user.Seen()), (std::vector<unsigned>{oi::kMsgRowsFull}));
    int lowest = 0, previous_bottom = -1, members = 0;
    Edited().for_each_used([&](int, AddressRecord& r) {
        if (!r.positions[0]) return;
        ++members;
        EXPECT_GT(r.row_top[0], previous_bottom) << "each below the one before";
        previous_bottom = r.row_bottom[0];
        lowest = std::max<int>(lowest, r.row_bottom[0]);
    });
    EXPECT_EQ(members, added);
    EXPECT_LE(lowest, 32767);
    EXPECT_GT(lowest, 32767 - 200);
}

TEST_F(OnlineSetModelTest, WriteBackNumbersMembersInVerticalOrderLeavingComputedSignals) {
    AddressRecord* a = Signal("MW 10", false, 0, 200, 285);
    AddressRecord* b = Signal("MW 12", false, 0, 5, 90);
    Signal("MW 14", false);
    ASSERT_EQ(table_->Add("Summe", nullptr, 0, 0), 0);
    AddressRecord* x = table_->GetTypeFlags(0);
    Edited().triggers[0].page_values[0] = 1;
    x->positions[0] = 1;
    x->row_top[0] = 100;
    x->row_bottom[0] = 115;
    OnlineSetPageModel& m = Model(0);
    EXPECT_EQ(logic_.Layout().Count(), 3);
    m.WriteBack();
    EXPECT_EQ(b->positions[0], 1);
    EXPECT_EQ(a->positions[0], 2);
    EXPECT_EQ(x->positions[0], 1);  // as SetWindowRow left it
    EXPECT_EQ(Offered(), (std::vector<std::string>{"MW 14"}));
    // Rows are stored without the header band.
    for (auto* mem = logic_.Layout().First(); mem; mem = logic_.Layout().Next(mem)) {
        EXPECT_EQ(mem->signal->row_top[0], mem->top - config_dialogs::kMemberHeaderBand);
        EXPECT_EQ(mem->signal->row_bottom[0], mem->bottom - config_dialogs::kMemberHeaderBand);
    }
    // Removing the computed member gives it row 0 and lists it again.
    logic_.Layout().SelectAll(false);
    logic_.Layout().Find(x)->Select(true);
    m.RemoveSelected();
    EXPECT_EQ(x->positions[0], 0);
    EXPECT_EQ(Offered(), (std::vector<std::string>{"MW 14", "Summe"}));
}

TEST_F(OnlineSetModelTest, TriggerStateSignalsAreOfferedOnlyWhenTheirTriggerHasConditions) {
    Signal("MW 10", false);
    table_->Add("Trigger 1", nullptr, 0, 0);
    table_->Add("Trigger 2", nullptr, 0, 1);
    Edited().triggers[1].page_values[1] = 3;
    Model(0);
    EXPECT_EQ(Offered(), (std::vector<std::string>{"MW 10", "Trigger 2"}));
    EXPECT_EQ(model_->ComboEntries().size(), 3u);
}

TEST_F(OnlineSetModelTest, CompareSignalsByColumn) {
    AddressRecord* a = Signal("A", false);
    AddressRecord* b = Signal("B", false);
    std::strcpy(a->symbol, "zeta");
    std::strcpy(b->symbol, "Alpha");
    core::address_set_comment(*b, "kommentar");
    OnlineSetPageModel& m = Model(0);
    struct Row {
        int column;
        const AddressRecord *x, *y;
        int sign;
    };
    const Row rows[] = {
        {0, a, b, -1}, {1, a, b, 1}, {1, b, a, -1},
        {2, a, b, 1},  // a has no comment: after any comment
        {2, b, a, -1}, {2, a, a, 0}, {3, a, b, 0}, {7, a, b, 0},
    };
    for (const Row& r : rows) {
        const int c = m.CompareSignals(*r.x, *r.y, r.column);
        EXPECT_EQ((c > 0) - (c < 0), r.sign) << "column " << r.column;
    }
    m.SortSignals(2);
    EXPECT_EQ(Offered(), (std::vector<std::string>{"B", "A"}));
}

TEST_F(OnlineSetModelTest, TextsAreCutAtACharacterBoundary) {
    AddressRecord* a = Signal("MW 10", false, 0, 5, 90);
    OnlineSetPageModel& m = Model(0);
    // 2-byte characters: the cut may not split one.
    std::string long_text;
    for (int i = 0; i < 100; ++i) long_text += "\xC3\xA4";
    m.RenameSet(0, long_text);
    EXPECT_EQ(m.SetName(0).size(), 48u);
    m.OnComboChanged(0);
    EXPECT_TRUE(m.apply_enabled);
    m.symbol = "x" + long_text;
    m.comment = "neu";
    m.ApplySymbol();
    EXPECT_EQ(std::strlen(a->symbol), 149u);
    EXPECT_EQ(QString::fromUtf8(a->symbol).toUtf8(), QByteArray(a->symbol));
    EXPECT_STREQ(a->comment, "neu");
    m.comment.clear();
    m.ApplySymbol();
    EXPECT_EQ(a->comment, nullptr);
}

TEST_F(OnlineSetModelTest, TypedTimeValuesThatAreNotAWholeNumberAboveZeroAreRefused) {
    OnlineSetPageModel& m = Model(0);
    for (const char* bad : {"0", "abc", "-5", "", "12x", "99999999999"}) {
        EXPECT_FALSE(m.TakeTyped(bad, "ms")) << bad;
        EXPECT_FLOAT_EQ(Edited().online_sets[0].time_scale, 0.005f) << bad;
    }
    EXPECT_TRUE(m.TakeTyped("120", "s"));
    EXPECT_EQ(m.TimeText().value, 2u);
    EXPECT_EQ(m.UnitText(), "min");
    EXPECT_EQ(core::g_project_modified, 0);  // a typed value does not mark the project
    m.OnTimeSpin(-1, m.TimeText().value, m.UnitText());
    EXPECT_EQ(core::g_project_modified, 1);
    EXPECT_EQ(m.TimeText().value, 5u);
}

TEST_F(OnlineSetModelTest, SpinsDefaultsAndStackingKeepRowsOnTheGrid) {
    AddressRecord* a = Signal("MW 10", false, 0, 5, 90);
    AddressRecord* b = Signal("MW 12", false, 0, 200, 285);
    a->type |= 0x100;  // a type family with a colour of its own
    OnlineSetPageModel& m = Model(0);
    logic_.Layout().Find(a)->Select(true);
    struct Step {
        const char* what;
        void (*act)(OnlineSetPageModel&);
        int a_top, a_bottom, b_top, b_bottom;  // stored rows afterwards
    };
    const Step steps[] = {
        {"row down a pitch", [](OnlineSetPageModel& p) { p.OnRowSpin(1); }, 25, 110, 205, 290},
        {"row up again", [](OnlineSetPageModel& p) { p.OnRowSpin(-1); }, 5, 90, 205, 290},
        {"higher by a pitch, bottoms snapped", [](OnlineSetPageModel& p) { p.OnHeightSpin(1); }, 5, 100, 205, 280},
        {"default heights", [](OnlineSetPageModel& p) { p.DefaultHeights(); }, 5, 100, 205, 300},
        {"stacked one gap apart", [](OnlineSetPageModel& p) { p.StackRows(); }, 25, 120, 125, 220},
    };
    for (const Step& step : steps) {
        step.act(m);
        EXPECT_EQ(a->row_top[0], step.a_top) << step.what;
        EXPECT_EQ(a->row_bottom[0], step.a_bottom) << step.what;
        EXPECT_EQ(b->row_top[0], step.b_top) << step.what;
        EXPECT_EQ(b->row_bottom[0], step.b_bottom) << step.what;
    }
    for (uint8_t black : {0, 1}) {
        core::g_default_signal_color = black;
        m.DefaultColours();
        EXPECT_EQ(uint32_t(a->colours[0]), black ? 0u : core::colour_code_to_rgb(0x100));
    }
    EXPECT_EQ(core::g_project_modified, 0);  // member editing leaves it to the commit
}

}  // namespace
