#pragma once
// The geometry of an online set's member list, apart from any widget: the
// member chain, its grid, lanes and labels. Every y here is a content
// coordinate: the stored row value plus the 20-pixel header band.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/signal_row.h"

struct AddressRecord;

namespace korvex::config_dialogs {

inline constexpr int kMemberHeaderBand = 20;
inline constexpr int kLabelColumnStep = 63;
inline constexpr int kLaneStep = 10;
inline constexpr int kMinMemberHeight = 15;
inline constexpr uint16_t kMemberSelected = 2;
// Rows are 16-bit values where they are stored.
inline constexpr int kMaxStoredRow = 32767;

struct LabelBox {
    int left = 0, top = 0, right = 0, bottom = 0;
};

struct OnlineListMember {
    std::string label;
    LabelBox label_box;
    int label_column = 0;
    uint32_t colour = 0;  // 0x00BBGGRR
    int top = 0, bottom = 0;
    int bracket_x = kLaneStep;
    uint16_t state = 0;
    AddressRecord* signal = nullptr;
    int index = 0;  // place in the chain

    bool Selected() const { return (state & kMemberSelected) != 0; }
    void Select(bool on) { state = on ? uint16_t(state | kMemberSelected) : uint16_t(state & ~kMemberSelected); }
    bool Bit() const;
    const char* AddressText() const;
};

inline int lane_of(int bracket_x) { return (bracket_x - kLaneStep) / kLaneStep; }

class MemberLayout {
public:
    // Bit-row and register-row default heights ("SignalBinDefault",
    // "SignalRegDefault").
    MemberLayout(int bin_default, int reg_default);

    const core::RowGrid& Grid() const { return grid_; }
    int BinDefault() const { return bin_; }
    int RegDefault() const { return reg_; }
    void SetColumns(int column0_width, int column1_right);
    int Column0Width() const { return column0_; }
    int Column1Right() const { return column1_right_; }
    // Pixel width of a label text (the list's font); none: 0.
    void SetTextWidth(std::function<int(const std::string&)> width) { text_width_ = std::move(width); }
    // New members take their colour for this set.
    void SetSetIndex(int set) { set_index_ = set; }
    int SetIndex() const { return set_index_; }

    // The chain, sorted by SortMembers.
    int Count() const { return int(chain_.size()); }
    OnlineListMember* First() const { return chain_.empty() ? nullptr : chain_.front().get(); }
    OnlineListMember* Last() const { return chain_.empty() ? nullptr : chain_.back().get(); }
    OnlineListMember* Next(const OnlineListMember* m) const;
    OnlineListMember* Previous(const OnlineListMember* m) const;
    OnlineListMember* FirstSelected() const;
    OnlineListMember* NextSelected(const OnlineListMember* m) const;
    OnlineListMember* Find(const AddressRecord* signal) const;
    OnlineListMember* At(int index) const { return chain_[size_t(index)].get(); }

    // A member for `signal` with stored rows t..b (t 0: below the lowest
    // row, b then a height; b 0: the default height), appended and sorted.
    // Negative or upside-down stored rows (older files) are clamped.
    OnlineListMember* Add(AddressRecord* signal, int t, int b);
    void Remove(OnlineListMember* m);
    void Clear();
    void SelectAll(bool on);

    // Snaps every row to the grid (bottoms too unless `keep_heights`) and
    // pushes overlapping bit rows apart; the largest bottom.
    int SnapToGrid(bool keep_heights);
    void MoveMember(OnlineListMember* m, int a);
    int FreeLane(const OnlineListMember* m) const;
    void AssignLanes();
    void LayoutLabels();
    void SortMembers();
    int NextFreeTop() const;
    int LargestBottom() const;
    // The label box centred on the member's rows in its label column.
    LabelBox CentredLabelBox(const OnlineListMember& m) const;
    void PlaceLabel(OnlineListMember& m) const { m.label_box = CentredLabelBox(m); }

private:
    struct Column;
    void Reindex();
    int LabelRight(const OnlineListMember& m, int left) const;
    void PushUp(Column& column, int at, int b);
    void PushDown(Column& column, int at, int b);
    bool Overflows(const OnlineListMember& m) const;

    core::RowGrid grid_;
    int bin_;
    int reg_;
    int column0_ = 60;
    int column1_right_ = 200;
    int set_index_ = 0;
    std::function<int(const std::string&)> text_width_;
    std::vector<std::unique_ptr<OnlineListMember>> chain_;
};

}  // namespace korvex::config_dialogs
