# Files compiled on their own in a unity build: each defines names of its
# own (helpers in an anonymous namespace, test fixtures) that another file
# of its target defines too, or derives its tests from a fixture in an
# anonymous namespace, which GCC reports (-Wsubobject-linkage) in any file
# but the one compiled. Paths relative to the source tree.
set(KORVEX_UNITY_SKIP
  app/config_dialogs/addresses/ui/formula_dialog.cpp
  app/config_dialogs/addresses/ui/replace_address.cpp
  app/config_dialogs/projects/project_naming.cpp
  app/config_dialogs/projects/ui/project_dialogs.cpp
  app/config_dialogs/triggers/ui/trigger_event_dialog.cpp
  app/signal_window/drawing/row_layout.cpp
  app/signal_window/marks/time_measurement.cpp
  app/signal_window/marks/ui/marker_note_dlg.cpp
  app/signal_window/panes/row_scale.cpp
  app/signal_window/panes/ui/time_axis_bar.cpp
  app/signal_window/window/online_wnd_draw.cpp
  tests/analysis/export_settings_test.cpp
  tests/analysis/export_ui/export_text_properties_test.cpp
  tests/analysis/import_setup_test.cpp
  tests/analysis/statistics_ui/statistics_dialog_test.cpp
  tests/analysis/status_report_test.cpp
  tests/analysis/status_report_ui/save_text_test.cpp
  tests/analysis/text_export_rows_test.cpp
  tests/config_dialogs/online_sets/online_set_page_test.cpp
  tests/config_dialogs/recording_mode/record_mode_page_test.cpp
  tests/config_dialogs/scaling/scale_page_test.cpp
  tests/config_dialogs/triggers/trigger_page_test.cpp
  tests/core/config/project_file_test.cpp
  tests/core/recording/file_rotation_test.cpp
  tests/core/signal_files/file_version_test.cpp
  tests/core/triggers/trigger_engine_test.cpp
  tests/core/window_rows_test.cpp
  tests/drivers_s7/brisel_plc_recording_test.cpp
  tests/drivers_s7/brisel_recording_test.cpp
  tests/drivers_s7/brisel_setup_win_test.cpp
  tests/drivers_s7/symbol_table_test.cpp
  tests/outside/plcsim_test.cpp
  tests/signal_window/drawing/surface_test.cpp
  tests/signal_window/marks/marker_note_test.cpp
  tests/signal_window/marks/time_measurement_test.cpp
  tests/signal_window/panes/name_pane_test.cpp
  tests/signal_window/panes/row_scale_test.cpp
  tests/signal_window/panes/time_axis_test.cpp
  tests/signal_window/printing/print_export_test.cpp
  tests/signal_window/window/online_wnd_scroll_test.cpp
  tests/signal_window/window/online_wnd_search_test.cpp
  tests/signal_window/window/online_wnd_test.cpp
  tests/signal_window/window/stored_drawing_test.cpp
)
foreach(file ${KORVEX_UNITY_SKIP})
  # The property is set in every folder above the file that has a
  # CMakeLists.txt, since any of them may make the target.
  get_filename_component(dir ${CMAKE_SOURCE_DIR}/${file} DIRECTORY)
  set(dirs)
  cmake_path(IS_PREFIX CMAKE_SOURCE_DIR ${dir} NORMALIZE inside)
  while(inside AND NOT dir STREQUAL CMAKE_SOURCE_DIR)
    if(EXISTS ${dir}/CMakeLists.txt)
      list(APPEND dirs ${dir})
    endif()
    get_filename_component(dir ${dir} DIRECTORY)
  endwhile()
  set_source_files_properties(${CMAKE_SOURCE_DIR}/${file} DIRECTORY ${dirs} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endforeach()
