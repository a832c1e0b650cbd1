#pragma once
// The value pane right of the signal area: each signal's value (at the
// cursor or the newest) and its unit at the height of the signal's label.
#include <QFont>

#include "core/config/language_library.h"
#include "korvex/address_record.h"
#include "signal_window/panes/pane_sash.h"
#include "signal_window/drawing/surface.h"

namespace korvex::sigwin {

class CGraphic;

// The value text of a signal: a computed signal's current value, or a
// recorded signal's latched one while it has a value; else empty.
QString signal_value_text(AddressRecord* signal, core::NumberFor reader);

class CValuePane : public CPaneSash {
public:
    CValuePane();
    ~CValuePane() = default;
    CValuePane(const CValuePane&) = delete;
    CValuePane& operator=(const CValuePane&) = delete;

    void RecreateFonts();
    void DrawValue(CDC& dc, int window_index, AddressRecord* signal);

    CGraphic* m_owner = nullptr;
    QFont m_value_font;
    QFont m_unit_font;
};

}  // namespace korvex::sigwin
