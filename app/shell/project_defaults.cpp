#include "shell/project_defaults.h"

#include <cstring>
#include <string>

#include "core/acquisition/acquisition.h"
#include "core/recording/file_rotation.h"
#include "core/config/program_settings.h"
#include "core/config/program_state.h"
#include "core/config/project_config.h"
#include "core/services.h"
#include "ui/resources/resource_ids.h"
#include "ui/resources/resource_source.h"

namespace kc = korvex::core;

namespace {

constexpr uint32_t kExportFlagDefaults = 0x1011;  // whole file, ";", header
constexpr int64_t kFileTimeLimit = 6000000;       // 10 minutes in 0.1 ms
constexpr int32_t kFileSizeLimit = 10485760;      // 10 MB

}  // namespace

void set_project_defaults() {
    kc::g_recording_mode = 1;
    kc::acq_set_shown_state(kc::kStateIdle);
    kc::g_project_open = 0;
    std::memset(kc::g_window_display_mode, 1, sizeof kc::g_window_display_mode);
    kc::g_file_split_mode = 1;
    kc::g_keep_days = 1;
    kc::g_project_file[0] = '\0';
    kc::g_signal_file_comment.clear();
    kc::g_project_comment[0] = '\0';
    kc::g_search_direction = 2;
    kc::g_export_flag |= kExportFlagDefaults;
    kc::g_export_html_pic_count = 20;
    kc::g_export_html_pic_size = 1;
    kc::g_export_html_description[0] = '\0';
    kc::g_export_interval = 0.1f;
    kc::g_export_per_sample = 0;
    kc::g_file_split_interval = kFileTimeLimit;
    kc::g_file_split_size = kFileSizeLimit;
}

void set_program_defaults() {
    set_project_defaults();
    kc::g_default_signal_color = 1;
    kc::g_signal_reg_default = 100;
    kc::g_signal_bin_default = 15;
    kc::g_address_display = 1;
    kc::copy_text_field(kc::g_address_font, sizeof kc::g_address_font, "Arial");
    kc::g_address_font_size = 12;
    kc::g_signal_width = 1;
    kc::g_use_stored_view = 1;
    kc::g_remote_access.modem_record_length = 0;
}

void reset_online_sets(kc::ProjectConfigRecord* record) {
    if (!record && kc::g_project_config) record = kc::g_project_config->live();
    if (!record) return;
    for (kc::TriggerConfig& t : record->triggers) {
        t.actions = kc::TriggerActions{};
        t.enabled = 1;
        t.actions.action_flags = kc::kTriggerActionDefault;
        t.actions.post_trigger_time = kc::kDefaultTriggerWindow;
        t.actions.pre_trigger_time = kc::kDefaultTriggerWindow;
        t.page_values[0] = t.page_values[1] = 0;
    }
    for (int i = 0; i < kc::kMaxOnlineSets; ++i) {
        kc::OnlineSet& set = record->online_sets[size_t(i)];
        kc::g_window_display_mode[i] = 1;
        set.flags_word = 2;
        set.time_scale = kc::kDefaultTimeScale;
        set.bar_display = 0;
        set.grid = 0;
        set.window = nullptr;
        set.owner_key = -1;
        set.in_use = 0;
        set.set_flags = 0;
        set.placement_defaults[1] = 100;
    }
    record->address_sets[0].linked_online_set = 0;
    const std::string name = korvex::ui::ResourceSource::instance().String(korvex::ui::res::kStrDefaultOnlineSet);
    kc::OnlineSet& first = record->online_sets[0];
    std::memset(first.name, 0, sizeof first.name);
    kc::copy_text_field(first.name, sizeof first.name, name);
    record->online_set_count = 1;
}
