#pragma once
// Stacking and scaling of a signal window's rows, and the size arithmetic
// of its canvases: plain functions over the online set and its rows.
#include <cstdint>

#include "core/config/project_config_record.h"
#include "core/signal_row.h"

namespace korvex::core {
class CPseudoSignalTable;
}

namespace korvex::sigwin {

using core::row_grid;
using core::RowGrid;

// Height of an automatically stacked row: rounded up so that h + gap is a
// multiple of the step (stable when laid out again).
int stacked_row_height(int h, const RowGrid& grid);

// Index of a set into the per-set arrays of its records; -1 when the set's
// index base puts it outside them.
int per_set_index(const core::OnlineSet& set, int set_index);

struct RowLayoutInput {
    core::OnlineSet* set = nullptr;
    int set_index = 0;
    int bin_default = 15;
    bool copy_rows = true;  // false: cycle-exact live display keeps the rows
    core::CPseudoSignalTable* computed = nullptr;
};
// Stacks (when the set asks for it), copies and scales the set's rows.
void layout_rows(const RowLayoutInput& in);
// Each register row's height from its lines, then its value range and scale.
void scale_register_rows(core::OnlineSet& set);
// Lowest row bottom of the set (its rows and its computed signals), >= 0.
int rows_bottom(const core::OnlineSet& set, int set_index, core::CPseudoSignalTable* computed);

// The row's value range from its record, then its scale.
void set_row_value_range(SignalRow& row);
void compute_row_scale(SignalRow& row);

// Canvas sizes of a window.
inline constexpr int g_is_nt = 1;  // the larger budget applies here
int64_t back_buffer_budget();

struct BackBufferPlan {
    int width = 0;          // canvas width: right edge + 100
    int64_t max_height = 0; // highest canvas the budget allows
    bool squeeze = false;   // rows must shrink by `factor`
    double factor = 1.0;
    int height = 0;         // back-buffer height
};
BackBufferPlan plan_back_buffers(int bytes_per_pixel, int right_edge, int area_height, bool has_rows,
                                 int last_row_low_y, int64_t budget);
// Multiplies the per-set tops and bottoms of the set's records.
void squeeze_rows(core::OnlineSet& set, int set_index, double factor);

}  // namespace korvex::sigwin
